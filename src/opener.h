// How the platform opens a file: the program that opens it in the default
// application for its type, and commands that the platform starts its own way.
// One file per platform choice: platform/bundle/opener_bundle.cc (`open`, on
// macos and posix) and platform/freedesktop/opener_freedesktop.cc (GIO's `gio`
// tool, else `xdg-open`; a desktop entry's own Exec line, or `gio launch`).
// Starts no slicer and no broker itself (freedesktop asks `gio help launch`,
// once, for an entry that needs `gio launch`).
#pragma once

#include <spawn.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

// A program text (a name found through PATH, or a path) and the arguments after
// its argument zero.
struct ProgramCall {
  std::string Program;
  std::vector<std::string> Args;
  std::string Folder = "";  // the folder it starts in; "" for this process's own
  // The slicer itself, started and never waited for; otherwise a broker, which
  // hands the file on and is waited for.
  bool Direct = false;
  // Opens the file in the default application for its type: where a slicer
  // the platform cannot start gives way to it.
  bool DefaultApplication = false;
};

// The call that opens file (already safe as an operand) in its default application.
ProgramCall defaultOpenCall(const std::string& file);

// The call for a slicer command that the platform starts its own way (on
// freedesktop a desktop entry, whose Exec line decides the arguments), nothing
// when cmd is an ordinary program, or why the command cannot be started.
Result<std::optional<ProgramCall>> platformLaunchCall(std::string_view cmd,
                                                      const std::string& file);

// Adds to fa the action that makes the child start in folder (a call's
// Folder), as the platform's C library offers it: 0 or an error number.
int addStartFolder(posix_spawn_file_actions_t* fa, const char* folder);
