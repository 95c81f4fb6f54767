// Desktop entries read by GLib's rules, since GIO decides which entries the
// desktop starts: its key-file reader (lines, groups, keys, the string escapes,
// booleans, translations) and its desktop-entry loader (the first group, Type,
// TryExec, the program Exec names). An entry GIO refuses to load or to start is
// an error here, so the lookup passes it over as GIO does.
//
// Where GLib versions differ, the newer reading is taken: GLib 2.79 on refuses
// a value with an unknown escape (older ones keep the backslash), and such a
// value is then read as absent, as GIO reads it.
#include "platform/freedesktop/desktop_entry_freedesktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "env.h"
#include "file_paths.h"
#include "launcher.h"
#include "text.h"

namespace {

// Desktop entries are a few kilobytes; a larger file is read as none.
constexpr size_t kEntryLimit = 256 * 1024;
constexpr std::string_view kMainGroup = "Desktop Entry";

// g_ascii_isspace: the blanks GLib strips around lines, keys and values.
bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isAsciiControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

bool isContinuationByte(unsigned char c) {
  return (c & 0xc0) == 0x80;
}

bool validUTF8(std::string_view s) {
  return repairUTF8(s) == s;
}

// "[name]" with only blanks after the "]", as GKeyFile tells a group line; it
// steps by UTF-8 characters, so continuation bytes right after the "]" pass too.
bool isGroupLine(std::string_view line) {
  if (line.empty() || line[0] != '[') return false;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  size_t i = close + 1;
  for (;;) {
    while (i < line.size() && isContinuationByte(static_cast<unsigned char>(line[i]))) ++i;
    if (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
      ++i;
      continue;
    }
    return i == line.size();
  }
}

bool isGroupName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (c == '[' || c == ']' || isAsciiControl(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A locale's character: GLib takes Unicode letters and digits; any character
// beyond ASCII stands in for one here.
bool isLocaleChar(std::string_view s, size_t i, size_t* length) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  *length = 1;
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '_' || c == '.' || c == '@';
  }
  DecodedRune rune = decodeRune(s, i);
  *length = rune.Length;
  return rune.CodePoint >= 0;
}

// g_key_file_is_key_name: a name without "[", "]" or "=", not beginning or
// ending with a blank, and at most one "[locale]" at its end.
bool isKeyName(std::string_view key) {
  size_t q = 0;
  while (q < key.size() && key[q] != '[' && key[q] != ']' && key[q] != '=') ++q;
  if (q == 0 || key[0] == ' ' || key[q - 1] == ' ') return false;
  if (q < key.size() && key[q] == '[') {
    ++q;
    size_t length;
    while (q < key.size() && key[q] != ']' && isLocaleChar(key, q, &length)) q += length;
    if (q == key.size() || key[q] != ']') return false;
    ++q;
  }
  return q == key.size();
}

// The raw values of the main group (every "[Desktop Entry]" section, as GLib
// merges repeated groups), the last of a repeated key winning, or an error for
// a file GKeyFile refuses to load.
struct KeyFile {
  std::string startGroup;  // "" when the file has no group
  std::map<std::string, std::string, std::less<>> main;
};

Result<KeyFile> parseKeyFile(std::string_view text) {
  KeyFile file;
  bool haveGroup = false, inMain = false, inStart = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // One CR before the LF goes, as GLib drops it; GLib reads each line as a C
    // string, so a NUL ends it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = line.substr(0, line.find('\0'));
    while (!line.empty() && isAsciiSpace(line.front())) line.remove_prefix(1);
    if (line.empty() || line[0] == '#') continue;
    if (isGroupLine(line)) {
      std::string_view name = line.substr(1, line.rfind(']') - 1);
      if (!isGroupName(name)) return makeError("invalid group name");
      if (!haveGroup) file.startGroup = name;
      haveGroup = true;
      inMain = name == kMainGroup;
      inStart = name == file.startGroup;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      return makeError("a line that is not a key-value pair, group, or comment");
    }
    if (!haveGroup) return makeError("the file does not start with a group");
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && isAsciiSpace(key.back())) key.remove_suffix(1);
    if (!isKeyName(key)) return makeError("invalid key name");
    std::string_view value = line.substr(eq + 1);
    // Blanks after the "=" go; those at the end of the value stay, as in GLib.
    while (!value.empty() && isAsciiSpace(value.front())) value.remove_prefix(1);
    if (inStart && key == "Encoding" && !equalsIgnoringAsciiCase(value, "UTF-8")) {
      return makeError("unsupported encoding");
    }
    if (inMain) file.main.insert_or_assign(std::string(key), std::string(value));
  }
  return success(std::move(file));
}

// g_key_file_get_string: the value with its escapes undone, or nothing when it
// is absent, not UTF-8, or holds an escape the format does not define.
std::optional<std::string> stringValue(const KeyFile& file, std::string_view key) {
  auto it = file.main.find(key);
  if (it == file.main.end() || !validUTF8(it->second)) return std::nullopt;
  const std::string& raw = it->second;
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out += raw[i];
      continue;
    }
    if (++i == raw.size()) return std::nullopt;
    switch (raw[i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// g_key_file_get_boolean: "true" or "1", blanks at the end ignored; anything
// else, or no value, is false.
bool booleanValue(const KeyFile& file, std::string_view key) {
  auto it = file.main.find(key);
  if (it == file.main.end()) return false;
  std::string_view v = it->second;
  while (!v.empty() && isAsciiSpace(v.back())) v.remove_suffix(1);
  return v == "true" || v == "1";
}

// g_get_language_names: the first set of LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG, each of its ":"-separated locales with its variants
// (language[_territory][.codeset][@modifier] with parts left off, in GLib's
// order), then "C". (GLib also maps names listed in locale.alias; a desktop
// sets real locale names.)
std::vector<std::string> languageNames() {
  std::string value;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (std::optional<std::string> v = envValue(name)) {
      value = *v;
      break;
    }
  }
  if (value.empty()) value = "C";
  std::vector<std::string> names;
  for (size_t start = 0; start <= value.size();) {
    size_t colon = value.find(':', start);
    if (colon == std::string::npos) colon = value.size();
    const std::string locale = value.substr(start, colon - start);
    start = colon + 1;
    size_t under = locale.find('_');
    size_t dot = locale.find('.', under == std::string::npos ? 0 : under);
    size_t at = locale.find('@', dot != std::string::npos     ? dot
                                 : under != std::string::npos ? under
                                                              : 0);
    const size_t atEnd = locale.size();
    const size_t dotEnd = at == std::string::npos ? atEnd : at;
    const size_t underEnd = dot == std::string::npos ? dotEnd : dot;
    const size_t langEnd = under == std::string::npos ? underEnd : under;
    const std::string language = locale.substr(0, langEnd);
    const std::string territory =
        under == std::string::npos ? "" : locale.substr(under, underEnd - under);
    const std::string codeset = dot == std::string::npos ? "" : locale.substr(dot, dotEnd - dot);
    const std::string modifier = at == std::string::npos ? "" : locale.substr(at);
    enum { kCodeset = 1, kTerritory = 2, kModifier = 4 };
    const unsigned mask = (dot == std::string::npos ? 0 : kCodeset) |
                          (under == std::string::npos ? 0 : kTerritory) |
                          (at == std::string::npos ? 0 : kModifier);
    for (unsigned j = 0; j <= mask; ++j) {
      const unsigned i = mask - j;
      if ((i & ~mask) != 0) continue;
      names.push_back(language + (i & kTerritory ? territory : "") + (i & kCodeset ? codeset : "") +
                      (i & kModifier ? modifier : ""));
    }
  }
  names.push_back("C");
  return names;
}

// g_key_file_get_locale_string: the first readable "key[language]" in the
// user's languages, else the key itself.
std::optional<std::string> localeValue(const KeyFile& file, std::string_view key,
                                       const std::vector<std::string>& languages) {
  for (const std::string& language : languages) {
    if (std::optional<std::string> v = stringValue(file, std::string(key) + "[" + language + "]")) {
      return v;
    }
  }
  return stringValue(file, key);
}

// The first word of an Exec value as g_shell_parse_argv gives it (the shell's
// quoting, backslashes and comments), or nothing when GLib cannot parse the
// whole value: an open quote, a backslash at the end, no word at all.
std::optional<std::string> firstShellWord(std::string_view line) {
  std::vector<std::string> tokens;
  std::optional<std::string> token;
  char quote = '\0';
  bool escaped = false;  // an odd run of backslashes ends just before this byte
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote == '\\') {
      if (c != '\n') {
        if (!token) token.emplace();
        *token += '\\';
        *token += c;
      }
      quote = '\0';
    } else if (quote == '#') {
      while (i < line.size() && line[i] != '\n') ++i;
      quote = '\0';
      if (i == line.size()) break;
    } else if (quote) {
      if (c == quote && !(quote == '"' && escaped)) quote = '\0';
      if (!token) token.emplace();
      *token += c;
    } else {
      switch (c) {
        case '\n':
        case ' ':
        case '\t':
          if (token && (c == '\n' || !token->empty())) {
            tokens.push_back(*token);
            token.reset();
          }
          break;
        case '\'':
        case '"':
          if (!token) token.emplace();
          *token += c;
          quote = c;
          break;
        case '\\':
          quote = c;
          break;
        case '#':
          if (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\n') {
            quote = c;
          } else {
            if (!token) token.emplace();
            *token += c;
          }
          break;
        default:
          if (!token) token.emplace();
          *token += c;
      }
    }
    escaped = c == '\\' ? !escaped : false;
  }
  if (token) tokens.push_back(*token);
  // A "#" at the very end leaves GLib waiting for the comment's end: an error.
  if (quote || tokens.empty()) return std::nullopt;

  // g_shell_unquote of the first token: backslash escapes outside quotes,
  // nothing inside single quotes, \" \\ \` \$ and a line break inside double.
  const std::string& t = tokens[0];
  std::string word;
  for (size_t i = 0; i < t.size();) {
    if (t[i] == '\\') {
      if (++i < t.size()) {
        if (t[i] != '\n') word += t[i];
        ++i;
      }
    } else if (t[i] == '\'') {
      size_t close = t.find('\'', i + 1);
      if (close == std::string::npos) return std::nullopt;
      word += t.substr(i + 1, close - i - 1);
      i = close + 1;
    } else if (t[i] == '"') {
      for (++i;; ++i) {
        if (i >= t.size()) return std::nullopt;
        if (t[i] == '"') break;
        if (t[i] == '\\' && i + 1 < t.size() &&
            std::string_view("\"\\`$\n").find(t[i + 1]) != std::string_view::npos) {
          word += t[++i];
        } else {
          word += t[i];
        }
      }
      ++i;
    } else {
      word += t[i++];
    }
  }
  return word;
}

}  // namespace

bool desktopProgramInstalled(const std::string& program) {
  if (program.find('/') == std::string::npos) return findProgram(program).ok();
  // A relative path would be found from whatever folder this process started in.
  if (program[0] != '/') return false;
  struct stat st;
  return stat(program.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
         access(program.c_str(), X_OK) == 0;
}

Result<DesktopEntry> parseDesktopEntry(std::string_view text) {
  Result<KeyFile> parsed = parseKeyFile(text);
  if (!parsed.ok()) return *parsed.error;
  const KeyFile& file = parsed.value;
  if (file.startGroup != kMainGroup) return makeError("the first group is not [Desktop Entry]");
  if (stringValue(file, "Type") != "Application") return makeError("not of Type=Application");
  DesktopEntry entry;
  entry.TryExec = stringValue(file, "TryExec").value_or("");
  if (!entry.TryExec.empty() && !desktopProgramInstalled(entry.TryExec)) {
    return makeError("the TryExec program is not installed");
  }
  entry.Exec = stringValue(file, "Exec").value_or("");
  if (!entry.Exec.empty()) {
    std::optional<std::string> program = firstShellWord(entry.Exec);
    if (!program) return makeError("the Exec line cannot be parsed");
    if (!desktopProgramInstalled(*program)) return makeError("the Exec program is not installed");
  }
  entry.DBusActivatable = booleanValue(file, "DBusActivatable");
  // GIO refuses to start an entry without a command line, unless D-Bus starts it.
  if (entry.Exec.empty() && !entry.DBusActivatable) return makeError("no Exec line");
  const std::vector<std::string> languages = languageNames();
  entry.Name = localeValue(file, "Name", languages).value_or("");
  entry.Icon = localeValue(file, "Icon", languages).value_or("");
  entry.WorkDir = stringValue(file, "Path").value_or("");
  entry.Terminal = booleanValue(file, "Terminal");
  entry.Hidden = booleanValue(file, "Hidden");
  return success(std::move(entry));
}

Result<DesktopEntry> readDesktopEntry(const std::string& path) {
  std::optional<std::string> text = readRegularFile(path, kEntryLimit);
  if (!text) return makeError("desktop entry " + path + ": not a readable regular file");
  Result<DesktopEntry> entry = parseDesktopEntry(*text);
  if (!entry.ok()) return wrapError("desktop entry " + path, *entry.error);
  entry.value.File = path;
  if (path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) entry.value.File = std::string(cwd) + "/" + path;
  }
  return entry;
}
