// A desktop entry as GIO reads it: the keys of its [Desktop Entry] group that
// deciding on and starting the entry need, with the string escapes undone.
// Built for the freedesktop platform.
#pragma once

#include <string>

#include "errors.h"

struct DesktopEntry {
  std::string File;     // the entry file's absolute path
  std::string Exec;     // Exec, escapes undone; "" when absent (DBusActivatable)
  std::string TryExec;  // TryExec, escapes undone; "" when absent
  std::string WorkDir;  // Path: the folder the program starts in; "" for none
  std::string Icon;     // Icon; "" when absent
  std::string Name;     // Name in the user's language (LC_ALL, LC_MESSAGES, LANG), else Name
  bool DBusActivatable = false;
  bool Terminal = false;
  bool Hidden = false;
};

// The entry at path (read only when it is a regular file), or an error when
// GIO would not load it as an application.
Result<DesktopEntry> readDesktopEntry(const std::string& path);
