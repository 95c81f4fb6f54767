// The per-user folders of Linux desktops: settings in the XDG configuration
// home, the log in the state home, downloads in the user's download folder,
// which sandboxed slicers (Flatpak's usual xdg-download permission) can read.
// Without HOME or an XDG variable the temporary folder stands in.
#include <optional>
#include <string>

#include "env.h"
#include "file_paths.h"
#include "platform/freedesktop/xdg_dirs_freedesktop.h"
#include "user_folders.h"

namespace {

constexpr std::string_view kAppFolder = "corvalith-bridge";

std::string inFolder(const std::optional<std::string>& base) {
  return joinPath(base.value_or(tempDir()), kAppFolder);
}

}  // namespace

std::string userSettingsFolder() {
  return inFolder(xdgBaseFolder("XDG_CONFIG_HOME", ".config"));
}

std::string userLogFile(std::string_view) {
  return joinPath(inFolder(xdgBaseFolder("XDG_STATE_HOME", ".local/state")), "bridge.log");
}

std::string userDownloadFolder() {
  return inFolder(userDownloadsFolder());
}
