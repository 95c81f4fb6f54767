// Opening on Linux desktops: `gio open file` through GIO's command-line tool,
// the reference implementation of default applications, else `xdg-open file`;
// and a command naming a desktop entry started by that entry's own Exec line
// (exec_line_freedesktop.h), as GIO would start it but without GIO's start-up
// in between, or through `gio launch` where the entry needs more than that.
// The Exec line holds the program's own arguments, so configured ones are not
// passed. Every file handed on is an absolute path: a relative one could read
// as a URI ("models:v2/m.stl") or an option to these tools.
#include "opener.h"

#include <optional>

#include "exepath.h"
#include "file_paths.h"
#include "launcher.h"
#include "platform/freedesktop/desktop_entries_freedesktop.h"
#include "platform/freedesktop/desktop_entry_freedesktop.h"
#include "platform/freedesktop/exec_line_freedesktop.h"
#include "text.h"

namespace {

bool haveGio() {
  return findProgram("gio").ok();
}

// GLib before 2.68 has no `gio launch`; `gio help launch` then fails. Asked
// only for an entry that needs it, and once a process, since a listener may
// hand on many links; waited for as a broker is, and one that has not answered
// by then counts as none.
bool gioHasLaunch() {
  static const bool has = [] {
    std::optional<ProgramEnd> end = runUpTo("gio", {"help", "launch"});
    return end && !end->Signaled && end->Code == 0;
  }();
  return has;
}

// The file was just made under the current folder, so joining is exact.
std::string absolute(const std::string& file) {
  const Result<std::string>& cwd = startWorkingDir();
  if (file.empty() || file[0] == '/' || !cwd.ok()) return file;
  return joinPath(cwd.value, file);
}

}  // namespace

ProgramCall defaultOpenCall(const std::string& file) {
  if (haveGio()) {
    return {.Program = "gio", .Args = {"open", absolute(file)}, .DefaultApplication = true};
  }
  return {.Program = "xdg-open", .Args = {absolute(file)}, .DefaultApplication = true};
}

Result<std::optional<ProgramCall>> platformLaunchCall(std::string_view cmd,
                                                      const std::string& file) {
  if (!hasSuffix(toLower(cmd), ".desktop")) return success(std::optional<ProgramCall>());
  // A bare entry name is a desktop id, found only where the desktop finds it:
  // gio would read it as a file of the current folder, wherever the program
  // started. An id with no entry there is a slicer not installed.
  std::string entryPath(cmd);
  if (entryPath.find('/') == std::string::npos) {
    entryPath = findDesktopEntry(entryPath);
    if (entryPath.empty()) return success(std::optional<ProgramCall>(defaultOpenCall(file)));
  }
  Result<DesktopEntry> entry = readDesktopEntry(entryPath);
  if (!entry.ok()) return *entry.error;
  const std::string target = absolute(file);
  // The tools are asked for only when the entry's own line will not do: a
  // direct start is there not to pay for them.
  Result<ProgramCall> direct = entryLaunchCall(entry.value, target, EntryStarters{});
  if (direct.ok() && direct.value.Direct) {
    return success(std::optional<ProgramCall>(std::move(direct.value)));
  }
  EntryStarters have;
  have.Gio = haveGio();
  have.GioLaunch = have.Gio && gioHasLaunch();
  Result<ProgramCall> call = entryLaunchCall(entry.value, target, have);
  if (!call.ok()) return *call.error;
  return success(std::optional<ProgramCall>(std::move(call.value)));
}

int addStartFolder(posix_spawn_file_actions_t* fa, const char* folder) {
  return posix_spawn_file_actions_addchdir_np(fa, folder);
}
