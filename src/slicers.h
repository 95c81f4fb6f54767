// Slicer id to command: the settings, then CORVALITH_SLICER_<ID>, then the
// platform's installed slicers (installed_slicer.h: on macOS the built-in table
// of application bundles). Never fails; empty means none.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "settings_record.h"

// The program chosen for a slicer id and its arguments, shaped as a settings entry.
struct SlicerCommand {
  std::string Command;  // empty when no command was found
  std::vector<std::string> Args;
};

SlicerCommand resolveSlicerCommand(std::string_view slicerID, const Config& cfg);

// Slicer id to application bundle paths, in the order they are tried.
using AppTable = std::map<std::string, std::vector<std::string>>;
// The built-in table of macOS bundles, consulted on every system alike.
const AppTable& macCandidates();

// The first installed application for the id (each path, then the user's copy
// under HOME/Applications), or "". Run on every system, like the table it reads.
std::string findMacCommand(std::string_view slicerID, const AppTable& table);
