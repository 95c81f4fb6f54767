// The self-installer of Linux desktops: the running executable copied to
// ~/.local/bin, a desktop entry and its icon under the XDG data home, and the
// entry made the user's handler of corvalith links through the desktop's own
// tools (gio, else xdg-mime; then update-desktop-database), each found through
// PATH and waited for. The fixed names let a second install replace the first.
// A program installed by a package (an entry of the same id beside its bin
// folder, in share/applications) takes the user's copy away instead, so that an
// upgraded package is never shadowed by an old copy. The uninstaller removes
// the user's copy, entry and icon, and the handler lines naming the entry. A
// relative HOME is refused before anything is written. Errors name the failed
// step and keep the cause.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "file_paths.h"
#include "install.h"
#include "launcher.h"
#include "platform/freedesktop/desktop_entry_text_freedesktop.h"
#include "platform/freedesktop/icon_freedesktop.h"
#include "platform/freedesktop/mimeapps_freedesktop.h"
#include "platform/freedesktop/xdg_dirs_freedesktop.h"

namespace {

constexpr std::string_view kEntryName = "corvalith-bridge.desktop";
constexpr std::string_view kScheme = "x-scheme-handler/corvalith";

// What the installer writes for one user.
struct UserFiles {
  std::string Exe, ApplicationsDir, Entry, IconDir, Icon;
};

UserFiles userFiles(const std::string& home) {
  UserFiles f;
  f.Exe = joinPath(home, ".local/bin", "corvalith-bridge");
  const std::string dataHome = xdgBaseFolder("XDG_DATA_HOME", ".local/share").value_or("");
  f.ApplicationsDir = joinPath(dataHome, "applications");
  f.Entry = joinPath(f.ApplicationsDir, kEntryName);
  const std::string sizeDir =
      std::to_string(kDesktopIconSize) + "x" + std::to_string(kDesktopIconSize);
  f.IconDir = joinPath(dataHome, "icons/hicolor/" + sizeDir, "apps");
  f.Icon = joinPath(f.IconDir, "corvalith-bridge.png");
  return f;
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether exe runs from a package's prefix: <prefix>/bin/corvalith-bridge with
// the packaged entry in <prefix>/share/applications. The user's own copy has
// that shape too (~/.local), and is never a package.
bool runsFromPackage(const std::string& exe, const UserFiles& user) {
  if (samePath(exe, user.Exe)) return false;
  const std::string bin = dirName(exe);
  if (baseName(bin) != "bin") return false;
  return isRegularFile(joinPath(dirName(bin), "share/applications", kEntryName));
}

// Registration is a courtesy, as on macOS: the entry's MimeType line already
// offers it to the desktop, so a missing or failing tool fails nothing.
void registerHandler() {
  if (findProgram("gio").ok()) {
    runAndWait("gio", {"mime", std::string(kScheme), std::string(kEntryName)});
  } else if (findProgram("xdg-mime").ok()) {
    runAndWait("xdg-mime", {"default", std::string(kEntryName), std::string(kScheme)});
  }
}

// The cache of the folder's MimeType lines, which the desktop reads before
// the entries, made anew once an entry came or went.
void refreshCache(const std::string& applicationsDir) {
  struct stat st;
  if (stat(applicationsDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (findProgram("update-desktop-database").ok()) {
    runAndWait("update-desktop-database", {applicationsDir});
  }
}

Status removeUserFiles(const UserFiles& f) {
  if (Status err = removeFile(f.Entry)) return wrapError("remove desktop entry", *err);
  if (Status err = removeFile(f.Icon)) return wrapError("remove icon", *err);
  if (Status err = removeFile(f.Exe)) return wrapError("remove binary", *err);
  return std::nullopt;
}

// The handler lines that name the entry, in the file the tools write and in
// the one older ones wrote; the user's choice of another handler stays.
Status removeHandlerLines(const UserFiles& f) {
  std::string lists[2] = {f.ApplicationsDir + "/mimeapps.list", ""};
  if (std::optional<std::string> config = xdgBaseFolder("XDG_CONFIG_HOME", ".config")) {
    lists[1] = joinPath(*config, "mimeapps.list");
  }
  for (const std::string& list : lists) {
    if (list.empty()) continue;
    std::optional<std::string> text = readRegularFile(list, 1 << 20);
    if (!text) continue;
    std::optional<std::string> rest = withoutHandler(*text, kScheme, kEntryName);
    if (!rest) continue;
    if (Status err = replaceFile(list, *rest)) return wrapError("update " + list, *err);
  }
  return std::nullopt;
}

// The entry's Exec line is read from wherever the desktop runs: a relative
// HOME would give a program path relative to the folder of this install, and
// an uninstall would remove files of whatever folder it was started in.
Status absoluteHome(const std::string& home) {
  if (home[0] == '/') return std::nullopt;
  return wrapError("resolve home dir", makeError("$HOME is not an absolute path"));
}

}  // namespace

Result<std::string> installSelf(const InstallOptions&) {
  Result<InstallStart> start = startInstall();
  if (!start.ok()) return *start.error;
  if (Status err = absoluteHome(start.value.Home)) return *err;
  const std::string& exePath = start.value.ExePath;
  const UserFiles f = userFiles(start.value.Home);

  if (runsFromPackage(exePath, f)) {
    if (Status err = removeUserFiles(f)) return *err;
    registerHandler();
    refreshCache(f.ApplicationsDir);
    return success(exePath);
  }

  // The entry's text first: a path it cannot hold fails before anything is written.
  Result<std::string> entry = desktopEntryText(f.Exe);
  if (!entry.ok()) return wrapError("write desktop entry", *entry.error);

  if (Status err = placeExecutable(exePath, f.Exe)) return *err;
  if (Status err = mkdirAll(f.IconDir, 0755)) return wrapError("create icon dir", *err);
  if (Status err = writeSmallFile(f.Icon, desktopIcon())) {
    return wrapError("write icon", *err);
  }
  if (Status err = mkdirAll(f.ApplicationsDir, 0755)) {
    return wrapError("create applications dir", *err);
  }
  if (Status err = writeSmallFile(f.Entry, entry.value)) {
    return wrapError("write desktop entry", *err);
  }
  registerHandler();
  refreshCache(f.ApplicationsDir);
  return success(f.Exe);
}

Status uninstallSelf(const InstallOptions&) {
  Result<std::string> home = installHome();
  if (!home.ok()) return home.error;
  if (Status err = absoluteHome(home.value)) return err;
  const UserFiles f = userFiles(home.value);
  if (Status err = removeUserFiles(f)) return err;
  // The icon's folders (apps, its size, hicolor, icons), where nothing else
  // was put in them.
  std::string dir = f.IconDir;
  for (int level = 0; level < 4; ++level, dir = dirName(dir)) {
    if (Status err = removeEmptyFolder(dir)) return wrapError("remove icon", *err);
  }
  if (Status err = removeHandlerLines(f)) return err;
  refreshCache(f.ApplicationsDir);
  return std::nullopt;
}
