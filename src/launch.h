// Starting other programs without a shell: the slicer command, `open` for the
// default application, and a program the caller waits for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "error.h"

// A command ending in ".app" (any case) runs as `open -a cmd filePath args...`;
// any other as `cmd args... filePath`. Returns once started, never waits.
Status launchCommand(std::string_view cmd, const std::vector<std::string>& args,
                     std::string_view filePath);

// Starts `open filePath`.
Status openWithDefault(std::string_view filePath);

// Starts program (found as a path or through PATH) with args after argument
// zero, streams on /dev/null, and waits for it to end; how it ended is not told.
Status runAndWait(std::string_view program, const std::vector<std::string>& args);
