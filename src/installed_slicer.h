// The last step of slicer resolution: the slicer installed on this system for an
// id, as a command the launcher starts. One file per platform:
// installed_slicer_bundle.cc (the macOS application table, on macOS and the
// posix platform) and installed_slicer_desktop.cc (desktop entries). Reads only.
#pragma once

#include <string>
#include <string_view>

// The command for the lower-cased, trimmed id, or "" when none is installed.
std::string findInstalledSlicer(std::string_view slicerID);
