// Starting other programs without a shell: the slicer command, the platform's
// opener for the default application (opener.h: `open` on macos and posix,
// `gio open` or `xdg-open` on freedesktop), and a program the caller waits for.
// Never splits a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

// A command ending in ".app" (any case) runs as `open -a cmd filePath args...`
// on every platform; one that the platform starts its own way as the
// platform's call (opener.h: on freedesktop a command ending in ".desktop",
// through `gio launch` of that entry, whose Exec line decides the arguments, or
// `xdg-open filePath` without GIO); any other as `cmd args... filePath`.
// Returns once started, never waits. A filePath that begins with "-" is handed
// on as "./" and the path.
Status launchCommand(std::string_view cmd, const std::vector<std::string>& args,
                     std::string_view filePath);

// Starts the platform's opener (opener.h) with filePath, with the same care
// for a leading "-".
Status openWithDefault(std::string_view filePath);

// Starts program (found as a path or through PATH) with args after argument
// zero, streams on /dev/null, and waits for it to end; how it ended is not told.
Status runAndWait(std::string_view program, const std::vector<std::string>& args);

// A program text with "/" as it is; a name searched in PATH's folders, in
// order, as the system would run it: the path, or the start error.
Result<std::string> findProgram(const std::string& program);
