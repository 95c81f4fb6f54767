// The XDG base folders and user-dirs.dirs. The file is read only when it is a
// regular file of a bounded size, opened without blocking. A ".." in the
// download folder is resolved against the folders before it: read lexically,
// "link/.." would be the folder holding the link, not its target's parent, and
// every later join of the path cleans it lexically.
#include "platform/freedesktop/xdg_dirs_freedesktop.h"

#include <cstdlib>

#include "env.h"
#include "file_paths.h"
#include "text.h"

namespace {

// user-dirs.dirs holds a few lines; a larger file is no file of that kind.
constexpr size_t kUserDirsLimit = 64 * 1024;

bool isAbsolute(std::string_view path) {
  return !path.empty() && path[0] == '/';
}

std::string_view skipBlanks(std::string_view s) {
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
  return s;
}

// The path with each ".." taken as the file system takes it: the parent of the
// folder that the part before it really is, links followed, where that part
// exists. Beyond it the path is read lexically, as mkdir makes the missing
// part of plain folders. A path without ".." is only cleaned.
std::string resolveDotDot(std::string_view path) {
  std::vector<std::string_view> parts;
  bool dotDot = false;
  for (size_t start = 0; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    dotDot = dotDot || part == "..";
    parts.push_back(part);
  }
  if (!dotDot) return cleanPath(path);
  std::string at = "/";
  for (std::string_view part : parts) {
    if (part != "..") {
      at = joinPath(at, part);
      continue;
    }
    if (char* real = realpath(at.c_str(), nullptr)) {
      at = real;
      free(real);
    }
    at = dirName(at);
  }
  return at;
}

// The value of one XDG_DOWNLOAD_DIR line, or nothing.
std::optional<std::string> parseLine(std::string_view line,
                                     const std::optional<std::string>& home) {
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR";
  line = skipBlanks(line);
  if (!hasPrefix(line, kKey)) return std::nullopt;
  line = skipBlanks(line.substr(kKey.size()));
  if (!hasPrefix(line, "=")) return std::nullopt;
  line = skipBlanks(line.substr(1));
  if (!hasPrefix(line, "\"")) return std::nullopt;
  line.remove_prefix(1);
  std::string out;
  if (hasPrefix(line, "$HOME") && (line.size() == 5 || line[5] == '/' || line[5] == '"')) {
    if (!home) return std::nullopt;
    out = *home;
    line.remove_prefix(5);
  } else if (!hasPrefix(line, "/")) {
    return std::nullopt;
  }
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      // Only blanks or a comment may follow the closing quote.
      std::string_view rest = skipBlanks(line.substr(i + 1));
      if (!rest.empty() && rest[0] != '#') return std::nullopt;
      if (!isAbsolute(out)) return std::nullopt;
      return resolveDotDot(out);
    }
    if (c == '\\') {
      if (++i == line.size()) return std::nullopt;
      out += line[i];
    } else if (c == '$' || c == '`' || c == '\0') {
      return std::nullopt;
    } else {
      out += c;
    }
  }
  return std::nullopt;  // no closing quote
}

}  // namespace

std::optional<std::string> xdgBaseFolder(std::string_view variable, std::string_view homeDefault) {
  if (std::optional<std::string> value = envValue(variable); value && isAbsolute(*value)) {
    return value;
  }
  if (std::optional<std::string> home = envValue("HOME")) return joinPath(*home, homeDefault);
  return std::nullopt;
}

std::vector<std::string> xdgDataDirs() {
  std::vector<std::string> dirs;
  const std::string list = envValue("XDG_DATA_DIRS").value_or("");
  for (size_t start = 0; start < list.size();) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    std::string dir = list.substr(start, colon - start);
    if (isAbsolute(dir)) dirs.push_back(dir);
    start = colon + 1;
  }
  if (dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
  return dirs;
}

std::optional<std::string> parseUserDirsDownload(std::string_view text,
                                                 const std::optional<std::string>& home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A later assignment overrides an earlier one, as when a shell reads the file.
    if (std::optional<std::string> value = parseLine(line, home)) found = value;
  }
  return found;
}

std::optional<std::string> userDownloadsFolder() {
  const std::optional<std::string> home = envValue("HOME");
  if (std::optional<std::string> config = xdgBaseFolder("XDG_CONFIG_HOME", ".config")) {
    if (std::optional<std::string> text =
            readRegularFile(joinPath(*config, "user-dirs.dirs"), kUserDirsLimit)) {
      if (std::optional<std::string> dir = parseUserDirsDownload(*text, home)) return dir;
    }
  }
  if (home) return joinPath(*home, "Downloads");
  return std::nullopt;
}
