// Starting other programs without a shell: the slicer command, the platform's
// opener for the default application (opener.h: `open` on macos and posix,
// `gio open` or `xdg-open` on freedesktop), and a program the caller waits for.
// Never splits a text.
//
// The opener, `open -a` and the platform's launch call are brokers: they hand
// the file to the desktop and exit, so how they exit tells whether the file
// reached an application. Each is given an unlinked temporary file as its
// standard error (never a pipe: the slicer it starts inherits that stream, and
// a pipe nobody reads would stall it or end it with SIGPIPE), and is waited
// for, by its own exit, up to a limit; one still running then counts as
// started. A slicer started directly is never waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

// How long a broker is waited for before it counts as started.
inline constexpr std::chrono::milliseconds kBrokerWait{3000};

// A command ending in ".app" (any case) runs as `open -a cmd filePath args...`
// on every platform; one that the platform starts its own way as the
// platform's call (opener.h: on freedesktop a command ending in ".desktop",
// that entry's own Exec line, or `gio launch` of it); any other as
// `cmd args... filePath`. A plain command, and a call that starts the slicer
// itself, return once started; `open -a` and the platform's other calls are
// brokers, waited for up to brokerWait, and their failure is the error
// (brokerOutcome). A filePath that begins with "-" is handed on as "./" and
// the path. Where the platform's call gives way to the default application,
// a file that is no model (modelFile false) fails with "open: not a model
// file: <path>" instead, as the default application is never handed one.
Status launchCommand(std::string_view cmd, const std::vector<std::string>& args,
                     std::string_view filePath, bool modelFile = true,
                     std::chrono::milliseconds brokerWait = kBrokerWait);

// Starts the platform's opener (opener.h) with filePath, with the same care
// for a leading "-", and waits for it as for any broker.
Status openWithDefault(std::string_view filePath,
                       std::chrono::milliseconds brokerWait = kBrokerWait);

// How a program ended, as waitpid tells it.
struct ProgramEnd {
  bool Signaled = false;  // ended by a signal rather than by exiting
  int Code = 0;           // the exit status, or the signal's number
};

// What a broker's end means: nothing for exit status 0, whatever it wrote;
// else "open: <program>: " and the first line of output that holds more than
// blanks (without its line end and its blanks), "exit status <n>" when there
// is none, or "killed by signal <n>". program is the program text as called.
Status brokerOutcome(std::string_view program, ProgramEnd end, std::string_view output);

// Starts program (found as a path or through PATH) with args after argument
// zero, streams on /dev/null, and waits for it to end; how it ended is not told.
Status runAndWait(std::string_view program, const std::vector<std::string>& args);

// The same, waiting up to limit: how it ended, or nothing when it could not be
// started or still runs then (it is left to run and collected later).
std::optional<ProgramEnd> runUpTo(std::string_view program, const std::vector<std::string>& args,
                                  std::chrono::milliseconds limit = kBrokerWait);

// The descriptors a started program gets as its standard output and standard
// error; -1 puts /dev/null there. Its standard input is always /dev/null.
struct ChildStreams {
  int Out = -1;
  int Err = -1;
};

// Starts program (a path, or a name found through PATH) with args after
// argument zero, which is the program text as given, the way every start here
// does: this process's environment, the given streams, no other descriptor of
// ours, and the default handling of the signals this process ignores for
// itself; in folder when one is given (a relative program path then reads from
// there), else in this process's folder, and a folder it cannot enter is the
// error "chdir <folder>: <reason>". The caller owns the child: nothing here
// waits for it.
Result<pid_t> startChild(const std::string& program, const std::vector<std::string>& args,
                         const ChildStreams& streams, const std::string& folder = "");

// A program text with "/" as it is; a name searched in PATH's folders, in
// order, as the system would run it: the path, or the start error.
Result<std::string> findProgram(const std::string& program);
