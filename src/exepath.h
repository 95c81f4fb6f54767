// The running executable as a real, absolute path: the path the system started
// the program by, made absolute against the working folder of the process's start
// and resolved through every symbolic link. Never looks at argv[0].
#pragma once

#include <string>
#include <string_view>

#include "errors.h"

// The path the system started the program by, possibly relative; the error
// "cannot find executable path" when the system gives none. One file per system:
// platform/mac/exepath_mac.cc (dyld's record) or platform/linux/exepath_linux.cc
// (/proc/self/exe); the rest is exepath.cc's.
Result<std::string> systemExecutablePath();

// The working folder as it was when the process started, or why it could not be
// read then. Captured once, before main, so a later chdir changes nothing.
const Result<std::string>& startWorkingDir();

// An absolute path unchanged; otherwise cwd, "/" and the path, without a leading
// "./" when the path is longer than two characters. Touches no disk.
std::string absoluteAgainst(std::string_view path, std::string_view cwd);

// systemExecutablePath, made absolute against startWorkingDir, then realpath.
Result<std::string> resolveExecutable();
