// The self-installer of Linux desktops: the running executable copied to
// ~/.local/bin, a desktop entry and its icon under the XDG data home, and the
// entry made the user's handler of corvalith links through the desktop's own
// tools (gio, else xdg-mime; then update-desktop-database), each found through
// PATH and waited for. The fixed names let a second install replace the first.
// Errors name the failed step and keep the cause.
#include <optional>

#include "file_paths.h"
#include "install.h"
#include "launcher.h"
#include "platform/freedesktop/desktop_entry_text_freedesktop.h"
#include "platform/freedesktop/icon_freedesktop.h"
#include "platform/freedesktop/xdg_dirs_freedesktop.h"

namespace {

constexpr std::string_view kEntryName = "corvalith-bridge.desktop";
constexpr std::string_view kScheme = "x-scheme-handler/corvalith";

// Registration is a courtesy, as on macOS: the entry's MimeType line already
// offers it to the desktop, so a missing or failing tool fails nothing.
void registerHandler(const std::string& applicationsDir) {
  if (findProgram("gio").ok()) {
    runAndWait("gio", {"mime", std::string(kScheme), std::string(kEntryName)});
  } else if (findProgram("xdg-mime").ok()) {
    runAndWait("xdg-mime", {"default", std::string(kEntryName), std::string(kScheme)});
  }
  if (findProgram("update-desktop-database").ok()) {
    runAndWait("update-desktop-database", {applicationsDir});
  }
}

}  // namespace

Result<std::string> installSelf(const InstallOptions&) {
  Result<InstallStart> start = startInstall();
  if (!start.ok()) return *start.error;
  const std::string& exePath = start.value.ExePath;
  const std::string targetExe = joinPath(start.value.Home, ".local/bin", "corvalith-bridge");
  const std::string dataHome = xdgBaseFolder("XDG_DATA_HOME", ".local/share").value_or("");
  const std::string applicationsDir = joinPath(dataHome, "applications");
  const std::string sizeDir =
      std::to_string(kDesktopIconSize) + "x" + std::to_string(kDesktopIconSize);
  const std::string iconDir = joinPath(dataHome, "icons/hicolor/" + sizeDir, "apps");

  // The entry's text first: a path it cannot hold fails before anything is written.
  Result<std::string> entry = desktopEntryText(targetExe);
  if (!entry.ok()) return wrapError("write desktop entry", *entry.error);

  if (Status err = placeExecutable(exePath, targetExe)) return *err;
  if (Status err = mkdirAll(iconDir, 0755)) return wrapError("create icon dir", *err);
  if (Status err = writeSmallFile(joinPath(iconDir, "corvalith-bridge.png"), desktopIcon())) {
    return wrapError("write icon", *err);
  }
  if (Status err = mkdirAll(applicationsDir, 0755)) {
    return wrapError("create applications dir", *err);
  }
  if (Status err = writeSmallFile(joinPath(applicationsDir, kEntryName), entry.value)) {
    return wrapError("write desktop entry", *err);
  }
  registerHandler(applicationsDir);
  return success(targetExe);
}
