// Opening on Linux desktops through GIO's command-line tool, the reference
// implementation of default applications, desktop-entry Exec lines and their
// field codes, so that no desktop library is linked: `gio open file`, and a
// command naming a desktop entry as `gio launch entry file`. The entry's Exec
// line holds the program's own arguments: gio would read configured ones as
// its options or as more files, so they are not passed. Where GIO is missing,
// xdg-open opens the file in the default application instead (it cannot start
// a given entry).
#include "opener.h"

#include "launcher.h"
#include "platform/freedesktop/desktop_entries_freedesktop.h"
#include "text.h"

namespace {

bool haveGio() {
  return findProgram("gio").ok();
}

}  // namespace

ProgramCall defaultOpenCall(const std::string& file) {
  if (haveGio()) return {"gio", {"open", file}};
  return {"xdg-open", {file}};
}

std::optional<ProgramCall> platformLaunchCall(std::string_view cmd, const std::string& file) {
  if (!hasSuffix(toLower(cmd), ".desktop")) return std::nullopt;
  if (!haveGio()) return ProgramCall{"xdg-open", {file}};
  // A bare entry name is a desktop id, found only where the desktop finds it:
  // gio would read it as a file of the current folder, wherever the program
  // started. An id with no entry there is a slicer not installed.
  std::string entry(cmd);
  if (entry.find('/') == std::string::npos) {
    entry = findDesktopEntry(entry);
    if (entry.empty()) return defaultOpenCall(file);
  }
  // gio takes no "--": an entry path beginning with "-" is made "./-...".
  if (entry[0] == '-') entry = "./" + entry;
  return ProgramCall{"gio", {"launch", entry, file}};
}
