// Taking the program's entry out of mimeapps.list: `gio mime` and `xdg-mime
// default` name it in [Default Applications] and [Added Associations]; other
// groups ([Removed Associations]) and other applications are the user's own.
#include "platform/freedesktop/mimeapps_freedesktop.h"

#include <vector>

#include "text.h"

namespace {

bool isOurGroup(std::string_view header) {
  return header == "[Default Applications]" || header == "[Added Associations]";
}

// The list without desktopId, written back as it was: ';' between entries, and
// the closing ';' only when the value had one.
std::optional<std::string> listWithout(std::string_view value, std::string_view desktopId) {
  const bool closed = !value.empty() && value.back() == ';';
  if (closed) value.remove_suffix(1);
  std::vector<std::string_view> kept;
  bool found = false;
  for (;;) {
    const size_t semi = value.find(';');
    std::string_view item = value.substr(0, semi);
    if (trimBlanks(item) == desktopId) {
      found = true;
    } else {
      kept.push_back(item);
    }
    if (semi == std::string_view::npos) break;
    value.remove_prefix(semi + 1);
  }
  if (!found) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += ';';
    out += kept[i];
  }
  if (closed && !out.empty()) out += ';';
  return out;
}

}  // namespace

std::optional<std::string> withoutHandler(std::string_view text, std::string_view mimeType,
                                          std::string_view desktopId) {
  std::string out;
  bool changed = false;
  bool inOurGroup = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view whole = text.substr(0, next);
    const std::string_view line = trimBlanks(trimLineEnd(whole));
    text.remove_prefix(next);
    if (!line.empty() && line[0] == '[') inOurGroup = isOurGroup(line);
    const size_t eq = line.find('=');
    if (inOurGroup && eq != std::string_view::npos && line[0] != '#' &&
        trimBlanks(line.substr(0, eq)) == mimeType) {
      const std::string_view value = trimBlanks(line.substr(eq + 1));
      if (std::optional<std::string> rest = listWithout(value, desktopId)) {
        changed = true;
        if (trimBlanks(*rest).empty() || *rest == ";") continue;
        out += std::string(mimeType) + "=" + *rest + "\n";
        continue;
      }
    }
    out += whole;
  }
  if (!changed) return std::nullopt;
  return out;
}
