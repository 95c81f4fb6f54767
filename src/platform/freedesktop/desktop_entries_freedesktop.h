// Desktop entries found by desktop id, the way Linux desktops find them: in the
// applications folder of XDG_DATA_HOME, then of each XDG_DATA_DIRS element
// (Flatpak's export folders come in through XDG_DATA_DIRS). Reads folder entries
// only. Built for the freedesktop platform.
#pragma once

#include <string>
#include <string_view>

// The path of the first regular file named fileName ("<id>.desktop") in those
// folders, in order, or "" when there is none or that one is hidden
// (Hidden=true) or names a TryExec program that is missing. A name holding "/"
// or NUL, or "." or "..", finds nothing.
std::string findDesktopEntry(std::string_view fileName);
