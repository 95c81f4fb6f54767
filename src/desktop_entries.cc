// Desktop-entry lookup by desktop id across the XDG data folders.
#include "desktop_entries.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "file_paths.h"
#include "xdg_dirs.h"

std::string findDesktopEntry(std::string_view fileName) {
  if (fileName.empty() || fileName == "." || fileName == ".." ||
      fileName.find('/') != std::string_view::npos || containsNul(fileName)) {
    return "";
  }
  std::vector<std::string> dirs;
  if (std::optional<std::string> home = xdgBaseFolder("XDG_DATA_HOME", ".local/share")) {
    dirs.push_back(*home);
  }
  for (const std::string& dir : xdgDataDirs()) dirs.push_back(dir);
  for (const std::string& dir : dirs) {
    std::string path = joinPath(dir, "applications", fileName);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return "";
}
