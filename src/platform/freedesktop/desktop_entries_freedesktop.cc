// Desktop-entry lookup by desktop id across the XDG data folders. The first
// file found for an id is the id's entry, as the desktop sees it: one that a
// user's copy hides (Hidden=true) or whose TryExec program is missing (an
// AppImage since deleted) is no entry, and GIO would refuse to start it.
#include "platform/freedesktop/desktop_entries_freedesktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "file_paths.h"
#include "launcher.h"
#include "platform/freedesktop/xdg_dirs_freedesktop.h"

namespace {

// Desktop entries are a few kilobytes; a larger file is read as none.
constexpr size_t kEntryLimit = 256 * 1024;

// A line of an entry, or one side of its "=": spaces and tabs at both ends, as
// text.h's trimBlanks, and CRs at the end as well, which the lines of a file
// written with CRLF keep once split at LF.
std::string_view trimBlanksAndTrailingCR(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The value of key in the [Desktop Entry] group, unescaped only as far as a
// program name needs (no escapes are expected in these keys), or nothing.
std::optional<std::string> entryValue(std::string_view text, std::string_view key) {
  bool inMain = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = trimBlanksAndTrailingCR(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inMain = line == "[Desktop Entry]";
      continue;
    }
    if (!inMain) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || trimBlanksAndTrailingCR(line.substr(0, eq)) != key) {
      continue;
    }
    return std::string(trimBlanksAndTrailingCR(line.substr(eq + 1)));
  }
  return std::nullopt;
}

bool usable(const std::string& path) {
  std::optional<std::string> text = readRegularFile(path, kEntryLimit);
  if (!text) return false;
  if (entryValue(*text, "Hidden") == "true") return false;
  if (std::optional<std::string> tryExec = entryValue(*text, "TryExec")) {
    if (tryExec->find('/') != std::string::npos) return access(tryExec->c_str(), X_OK) == 0;
    return findProgram(*tryExec).ok();
  }
  return true;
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
  for (const std::string& dir : dirs) {
    std::string path = joinPath(dir, "applications", fileName);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The first file is the id's entry: a hidden one hides those after it too.
    return usable(path) ? path : "";
  }
  return "";
}
