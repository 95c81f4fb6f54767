// The application table behind the bundle platforms' installed slicers: slicer
// id to the bundle paths where each slicer's application is found on macOS.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Slicer id to application bundle paths, in the order they are tried.
using AppTable = std::map<std::string, std::vector<std::string>>;
// The built-in table of macOS bundles.
const AppTable& macCandidates();

// The first installed application for the id (each path, then the user's copy
// under HOME/Applications), or "".
std::string findMacCommand(std::string_view slicerID, const AppTable& table);
