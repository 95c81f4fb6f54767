// How the platform opens a file: the program that opens it in the default
// application for its type, and commands that the platform starts its own way.
// One file per platform choice: platform/bundle/opener_bundle.cc (`open`, on
// macos and posix) and platform/freedesktop/opener_freedesktop.cc (GIO's `gio`
// tool, desktop entries through `gio launch`; else `xdg-open`). Starts nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A program text (a name found through PATH, or a path) and the arguments after
// its argument zero.
struct ProgramCall {
  std::string Program;
  std::vector<std::string> Args;
};

// The call that opens file (already safe as an operand) in its default application.
ProgramCall defaultOpenCall(const std::string& file);

// The call for a slicer command that the platform starts through its own
// launcher (on freedesktop a desktop entry, whose Exec line decides the
// arguments), or nothing when cmd is an ordinary program.
std::optional<ProgramCall> platformLaunchCall(std::string_view cmd, const std::string& file);
