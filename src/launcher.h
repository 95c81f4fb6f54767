// Starting other programs without a shell: the slicer command, `open` for the
// default application, and a program the caller waits for. Never splits a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

// A command ending in ".app" (any case) runs as `open -a cmd filePath args...`;
// any other as `cmd args... filePath`. Returns once started, never waits. A
// filePath that begins with "-" is handed on as "./" and the path.
Status launchCommand(std::string_view cmd, const std::vector<std::string>& args,
                     std::string_view filePath);

// On the freedesktop platform a command ending in ".desktop" is started through
// that desktop entry (opener.h).

// Starts the platform's opener with filePath (`open filePath` on macOS), with
// the same care for a leading "-".
Status openWithDefault(std::string_view filePath);

// Starts program (found as a path or through PATH) with args after argument
// zero, streams on /dev/null, and waits for it to end; how it ended is not told.
Status runAndWait(std::string_view program, const std::vector<std::string>& args);

// A program text with "/" as it is; a name searched in PATH's folders, in
// order, as the system would run it: the path, or the start error.
Result<std::string> findProgram(const std::string& program);
