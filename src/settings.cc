// The settings file and the per-user folders. config.json is only ever read:
// nothing here creates, writes or repairs a file or folder, and no failure is
// reported; a missing or broken file is the same as an empty one.
#include "settings.h"

#include <optional>

#include "config_reader.h"
#include "file_paths.h"
#include "user_folders.h"

std::string configDir() {
  return userSettingsFolder();
}

std::string resolveDownloadDir(const Config& cfg) {
  // Taken as written: the user's path, not cleaned, not expanded.
  if (!cfg.DownloadDir.empty()) return cfg.DownloadDir;
  return userDownloadFolder();
}

LoadedConfig loadConfig() {
  LoadedConfig loaded;
  loaded.CfgDir = configDir();
  if (std::optional<std::string> content =
          readRegularFile(joinPath(loaded.CfgDir, "config.json"))) {
    loaded.Cfg = parseConfig(*content);
  }
  return loaded;
}
