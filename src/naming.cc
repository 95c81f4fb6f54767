// Download naming: file-name cleaning is pure text work; the free-name search
// only asks the file system whether a path exists and never creates anything.
#include "naming.h"

#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <string>

#include "file_paths.h"
#include "text.h"

namespace {

// Characters that some file system or shell on the user's machines (or a
// Windows share the folder may sit on) treats specially; the solidus is here
// too so that no path element can ever come out of a name.
bool isDroppedRune(long c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return false;
  }
}

// Of valid UTF-8 (repaired before), keeps the characters a name may hold.
std::string keepAllowedRunes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    DecodedRune r = decodeRune(s, i);
    if (!isDroppedRune(r.CodePoint)) out.append(s.substr(i, r.Length));
    i += r.Length;
  }
  return out;
}

// Leading full stops would hide the file; trailing ones and blanks are lost or
// refused by some file systems. Only these two, so other white space inside stays.
std::string_view trimBlanksAndDots(std::string_view s) {
  size_t begin = s.find_first_not_of(" .");
  if (begin == std::string_view::npos) return {};
  size_t end = s.find_last_not_of(" .");
  return s.substr(begin, end - begin + 1);
}

}  // namespace

std::string sanitizeFilename(std::string_view name) {
  std::string trimmed = trimSpace(name);
  std::string kept = keepAllowedRunes(repairUTF8(baseName(trimmed)));
  std::string_view result = trimBlanksAndDots(kept);
  if (result.empty()) return "model";
  return std::string(result);
}

std::string uniquePath(std::string_view dir, std::string_view name) {
  return uniquePathSkipping(dir, name, {});
}

std::string uniquePathSkipping(std::string_view dir, std::string_view name,
                               const std::set<std::string>& taken) {
  // The extension is what follows the last full stop of the last element, so
  // that a.tar.gz numbers as a.tar-1.gz and keeps the suffix programs look at.
  size_t dot = name.find_last_of("./");
  std::string_view ext;
  if (dot != std::string_view::npos && name[dot] == '.') ext = name.substr(dot);
  std::string_view base = name.substr(0, name.size() - ext.size());

  std::string candidate = joinPath(dir, name);
  for (int64_t i = 1; taken.count(candidate) || fileExists(candidate); ++i) {
    std::string numbered(base);
    numbered += '-';
    numbered += std::to_string(i);
    numbered += ext;
    candidate = joinPath(dir, numbered);
  }
  return candidate;
}

bool fileExists(std::string_view path) {
  // A path with a NUL byte cannot be handed to the system; cutting it at the
  // NUL would ask about another path, so it counts as absent.
  if (path.find('\0') != std::string_view::npos) return false;
  struct stat st;
  return stat(std::string(path).c_str(), &st) == 0;
}
