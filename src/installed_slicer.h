// The last step of slicer resolution: the slicer installed on this system for an
// id, as a command the launcher starts. One file per platform choice:
// platform/bundle/installed_slicer_bundle.cc (macOS's table of application
// bundles, on macos and posix) and
// platform/freedesktop/installed_slicer_freedesktop.cc (desktop entries by
// desktop id, the entry's path as the command). Reads only.
#pragma once

#include <string>
#include <string_view>

// The command for the lower-cased, trimmed id, or "" when none is installed.
std::string findInstalledSlicer(std::string_view slicerID);
