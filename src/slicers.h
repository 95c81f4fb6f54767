// Slicer id to command: the settings, then CORVALITH_SLICER_<ID>, then the
// built-in table of installed application bundles. Never fails; empty means none.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"

struct SlicerCommand {
  std::string cmd;  // empty when no command was found
  std::vector<std::string> args;
};

SlicerCommand resolveSlicerCommand(std::string_view slicerID, const Config& cfg);

// Slicer id to application bundle paths, in the order they are tried.
using AppTable = std::map<std::string, std::vector<std::string>>;
const AppTable& macCandidates();

// The first installed application for the id (each path, then the user's copy
// under HOME/Applications), or "".
std::string findMacCommand(std::string_view slicerID, const AppTable& table);
