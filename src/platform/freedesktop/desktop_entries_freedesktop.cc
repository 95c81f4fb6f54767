// Desktop-entry lookup by desktop id across the XDG data folders, as GIO's
// g_desktop_app_info_new looks: each folder in turn offers its file for the id,
// and the first one GIO loads is the id's entry. So a user's copy that hides
// the entry (Hidden=true) hides the system's too, while a user's copy GIO
// cannot load (a TryExec or Exec program since deleted, no application) lets
// the next folder's stand.
#include "platform/freedesktop/desktop_entries_freedesktop.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "file_paths.h"
#include "platform/freedesktop/desktop_entry_freedesktop.h"
#include "platform/freedesktop/xdg_dirs_freedesktop.h"

namespace {

// Whether each "/"-separated part of f names a folder entry a listing shows
// (not empty, "." or ".."), as GIO's walk through the subfolders meets them.
bool plainParts(std::string_view f) {
  for (size_t start = 0;;) {
    size_t slash = f.find('/', start);
    std::string_view part =
        f.substr(start, slash == std::string_view::npos ? f.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// The files that can stand for an id in one applications folder: the id
// itself, then, as GIO maps a file in a subfolder to "<subfolder>-<name>", the
// id with some of its "-" read as "/", from the left. An id with more than a
// few "-" is tried with one "/" at most, so that the tries stay few.
std::vector<std::string> idFiles(std::string_view id) {
  constexpr size_t kAllSplits = 6;
  std::vector<size_t> dashes;
  for (size_t i = 0; i < id.size(); ++i) {
    if (id[i] == '-') dashes.push_back(i);
  }
  std::vector<std::string> files{std::string(id)};
  auto add = [&](std::string f) {
    if (plainParts(f)) files.push_back(std::move(f));
  };
  const size_t n = dashes.size();
  if (n > kAllSplits) {
    for (size_t d : dashes) {
      std::string f(id);
      f[d] = '/';
      add(f);
    }
    return files;
  }
  for (unsigned mask = 1; mask < (1u << n); ++mask) {
    std::string f(id);
    for (size_t k = 0; k < n; ++k) {
      if (mask & (1u << k)) f[dashes[k]] = '/';
    }
    add(f);
  }
  return files;
}

// The file that stands for the id in dir: the first of idFiles that is there,
// or "". Only regular files are ever opened; anything else is an entry GIO
// cannot load.
std::string fileInFolder(const std::string& dir, const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    std::string path = joinPath(dir, f);
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return path;
  }
  return "";
}

}  // namespace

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
  const std::vector<std::string> files = idFiles(fileName);
  for (const std::string& dir : dirs) {
    const std::string path = fileInFolder(joinPath(dir, "applications"), files);
    if (path.empty()) continue;
    Result<DesktopEntry> entry = readDesktopEntry(path);
    if (!entry.ok()) continue;
    return entry.value.Hidden ? "" : path;
  }
  return "";
}
