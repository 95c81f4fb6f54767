// The per-user folders under HOME/Library, as macOS keeps them: settings and
// the log in Application Support, downloads in Caches. Without HOME the
// temporary folder stands in.
#include <optional>
#include <string>

#include "env.h"
#include "file_paths.h"
#include "user_folders.h"

namespace {

constexpr std::string_view kAppFolder = "corvalith-bridge";

// HOME followed by a folder under ~/Library, joined with the program's folder,
// or the temporary folder's when HOME is not given.
std::string perUserFolder(std::string_view libraryFolder) {
  if (std::optional<std::string> home = envValue("HOME")) {
    return joinPath(*home + std::string(libraryFolder), kAppFolder);
  }
  return joinPath(tempDir(), kAppFolder);
}

}  // namespace

std::string userSettingsFolder() {
  return perUserFolder("/Library/Application Support");
}

std::string userLogFile(std::string_view settingsFolder) {
  return joinPath(settingsFolder, "bridge.log");
}

std::string userDownloadFolder() {
  return perUserFolder("/Library/Caches");
}
