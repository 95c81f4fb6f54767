// Desktop entries found by desktop id, the way GIO finds them: in the
// applications folder of XDG_DATA_HOME, then of each XDG_DATA_DIRS element
// (Flatpak's export folders come in through XDG_DATA_DIRS), an id "a-b.desktop"
// also as the file "a/b.desktop" there. Reads folder entries only. Built for
// the freedesktop platform.
#pragma once

#include <string>
#include <string_view>

// The path of the id's entry: in those folders in order, the first file named
// fileName ("<id>.desktop") that GIO loads (desktop_entry_freedesktop.h), or ""
// when there is none or that one is hidden (Hidden=true). A file GIO refuses
// (no application, a TryExec or Exec program that is missing) is passed over
// for the next folder's. A name holding "/" or NUL, or "." or "..", finds nothing.
std::string findDesktopEntry(std::string_view fileName);
