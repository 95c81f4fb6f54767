// A desktop entry as GIO reads it: the keys of its [Desktop Entry] group that
// deciding on and starting the entry need, with the string escapes undone.
// Built for the freedesktop platform.
#pragma once

#include <string>
#include <string_view>

#include "errors.h"

struct DesktopEntry {
  std::string File;     // the entry file's absolute path
  std::string Exec;     // Exec, escapes undone; "" when absent (DBusActivatable)
  std::string TryExec;  // TryExec, escapes undone; "" when absent
  std::string WorkDir;  // Path: the folder the program starts in; "" for none
  std::string Icon;     // Icon; "" when absent
  // Name in the user's language, else Name. The language is GLib's: LANGUAGE,
  // else LC_ALL, LC_MESSAGES or LANG, with its variants (de_DE, then de).
  std::string Name;
  bool DBusActivatable = false;
  bool Terminal = false;
  bool Hidden = false;
};

// The entry at path (read only when it is a regular file), or an error when
// GIO would not load it as an application. Hidden does not make an error: it
// counts when an entry is looked up by its desktop id (desktop_entries_freedesktop.h).
Result<DesktopEntry> readDesktopEntry(const std::string& path);

// The same for the text of an entry file; File is left empty. Reads no file
// but the programs' (TryExec, Exec's first word).
Result<DesktopEntry> parseDesktopEntry(std::string_view text);

// Whether a TryExec value or the first word of an Exec line names a program
// that is installed, as GIO tests it: a name found through PATH (launcher.h's
// rule, which refuses the current folder), or an absolute path to an
// executable that is not a folder. A relative path counts as missing.
bool desktopProgramInstalled(const std::string& program);
