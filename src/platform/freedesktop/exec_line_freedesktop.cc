// Exec lines to argument vectors, and how an entry is started. GIO expands a
// field code into the line's text, shell-quoted, before it splits the line
// into words; here the line is split by the Desktop Entry rules and each
// code's value goes into its word whole, which gives GIO's words for every
// line those rules allow.
#include "platform/freedesktop/exec_line_freedesktop.h"

#include <cstring>
#include <string_view>

#include "file_paths.h"
#include "text.h"

namespace {

// Space separates arguments; the rest must be quoted.
bool reservedOutsideQuotes(char c) {
  return c != '\0' && std::strchr("\t\n'\\><~|&;$*?#()`", c) != nullptr;
}

// GIO's g_shell_quote: the text in single quotes, each ' written '\''.
std::string shellQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

struct Words {
  std::vector<std::string> done;
  std::string word;
  bool started = false;  // a word is open, maybe empty ("")

  void add(std::string_view text) {
    word += text;
    started = true;
  }
  void end() {
    if (started) done.push_back(word);
    word.clear();
    started = false;
  }
};

Error invalid(const DesktopEntry& entry, const std::string& reason) {
  return makeError("Exec line of " + entry.File + ": " + reason);
}

}  // namespace

Result<std::vector<std::string>> expandExecLine(const DesktopEntry& entry,
                                                const std::string& file) {
  const std::string& exec = entry.Exec;
  Words words;
  bool quoted = false;
  bool fileGiven = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted && c == '"') {
      quoted = false;
      continue;
    }
    if (quoted && c == '\\') {
      const char next = i + 1 < exec.size() ? exec[i + 1] : '\0';
      if (next == '\0' || std::strchr("\"`$\\", next) == nullptr) {
        return invalid(entry, "a backslash inside quotes before another character than \" ` $ \\");
      }
      words.add(std::string_view(&exec[++i], 1));
      continue;
    }
    if (c == '%') {
      if (i + 1 == exec.size()) return invalid(entry, "a \"%\" at the end");
      const char code = exec[++i];
      // The values a code stands for, as whole arguments outside quotes.
      std::vector<std::string> values;
      switch (code) {
        case '%':
          words.add("%");
          continue;
        case 'f':
        case 'F':
        case 'u':
        case 'U':
          if (!fileGiven) values = {file};
          fileGiven = true;
          break;
        case 'i':
          if (!entry.Icon.empty()) values = {"--icon", entry.Icon};
          break;
        case 'c':
          if (!entry.Name.empty()) values = {entry.Name};
          break;
        case 'k':
          if (!entry.File.empty()) values = {entry.File};
          break;
        case 'd':
        case 'D':
        case 'n':
        case 'N':
        case 'v':
        case 'm':
          break;
        default:
          return invalid(entry, "an unknown field code \"%" + std::string(1, code) + "\"");
      }
      if (quoted) {
        // GIO's text for the code, read as the rest of the quoted argument.
        std::string text;
        for (size_t v = 0; v < values.size(); ++v) {
          if (values[v].find_first_of("\"\\") != std::string::npos) {
            return invalid(entry, "a field code inside quotes whose value holds '\"' or '\\'");
          }
          // %i's "--icon" is GIO's own text, not a quoted value.
          const bool option = code == 'i' && v == 0;
          text += (v > 0 ? " " : "") + (option ? values[v] : shellQuoted(values[v]));
        }
        words.add(text);
        continue;
      }
      for (size_t v = 0; v < values.size(); ++v) {
        if (v > 0) words.end();
        words.add(values[v]);
      }
      continue;
    }
    if (quoted) {
      words.add(std::string_view(&exec[i], 1));
      continue;
    }
    if (c == ' ') {
      words.end();
    } else if (c == '"') {
      quoted = true;
      words.started = true;
    } else if (reservedOutsideQuotes(c)) {
      return invalid(entry, "\"" + std::string(1, c) + "\" outside quotes");
    } else {
      words.add(std::string_view(&exec[i], 1));
    }
  }
  if (quoted) return invalid(entry, "a quote left open");
  words.end();
  if (words.done.empty()) return invalid(entry, "no program");
  if (!fileGiven) words.done.push_back(file);
  return success(std::move(words.done));
}

Result<ProgramCall> entryLaunchCall(const DesktopEntry& entry, const std::string& file,
                                    EntryStarters have) {
  Status refused;
  if (!entry.DBusActivatable && !entry.Terminal) {
    Result<std::vector<std::string>> argv = expandExecLine(entry, file);
    if (argv.ok()) {
      std::vector<std::string> args(argv.value.begin() + 1, argv.value.end());
      return success(ProgramCall{.Program = argv.value[0],
                                 .Args = std::move(args),
                                 .Folder = entry.WorkDir,
                                 .Direct = true});
    }
    // GIO starts lines that the rules refuse, by its own reading of them.
    refused = argv.error;
  }
  if (have.GioLaunch) {
    return success(ProgramCall{.Program = "gio", .Args = {"launch", entry.File, file}});
  }
  if (!have.Gio) {
    return success(ProgramCall{.Program = "xdg-open", .Args = {file}, .DefaultApplication = true});
  }
  if (refused) return *refused;
  if (entry.DBusActivatable) {
    std::string id(baseName(entry.File));
    if (hasSuffix(id, ".desktop")) id.resize(id.size() - 8);
    return success(ProgramCall{.Program = "gapplication", .Args = {"launch", id, file}});
  }
  return makeError("start " + entry.File +
                   ": an entry that runs in a terminal (Terminal=true) needs \"gio launch\", "
                   "which GLib before 2.68 lacks");
}
