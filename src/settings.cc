// The settings file and the per-user folders. config.json is only ever read:
// nothing here creates, writes or repairs a file or folder, and no failure is
// reported; a missing or broken file is the same as an empty one.
#include "settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "config_reader.h"
#include "env.h"
#include "file_paths.h"
#include "unique_fd.h"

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

// The whole content of a regular file, or nothing. Only regular files are read,
// so a FIFO or device at the settings path cannot hang or flood the program.
std::optional<std::string> readRegularFile(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string content;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  return content;
}

}  // namespace

std::string tempDir() {
  return envValue("TMPDIR").value_or("/tmp");
}

std::string configDir() {
  return perUserFolder("/Library/Application Support");
}

std::string resolveDownloadDir(const Config& cfg) {
  // Taken as written: the user's path, not cleaned, not expanded.
  if (!cfg.DownloadDir.empty()) return cfg.DownloadDir;
  return perUserFolder("/Library/Caches");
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
