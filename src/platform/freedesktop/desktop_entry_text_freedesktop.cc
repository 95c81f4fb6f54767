// The desktop entry's text. Escaping happens in the order a reader undoes it
// backwards: first the quoting of the argument, then the field codes, then the
// string escapes of the file, so a backslash in a quoted path becomes four.
#include "platform/freedesktop/desktop_entry_text_freedesktop.h"

#include "text.h"

namespace {

bool isReserved(char c) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  return kReserved.find(c) != std::string_view::npos;
}

}  // namespace

Result<std::string> desktopExecArgument(std::string_view arg) {
  if (repairUTF8(arg) != arg) return makeError("not UTF-8: a desktop entry cannot hold it");
  for (char c : arg) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\n' && c != '\t' && c != '\r') || u == 0x7f) {
      return makeError("control character: a desktop entry cannot hold it");
    }
  }
  std::string quoted;
  bool quote = arg.empty();
  for (char c : arg) quote = quote || isReserved(c) || c == '\r';
  if (quote) {
    quoted += '"';
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  } else {
    quoted = arg;
  }
  std::string out;
  for (char c : quoted) {
    switch (c) {
      case '%':
        out += "%%";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return success(out);
}

Result<std::string> desktopEntryText(std::string_view exe) {
  Result<std::string> execArg = desktopExecArgument(exe);
  if (!execArg.ok()) return execArg;
  return success(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Corvalith Bridge\n"
      "Exec=" +
      execArg.value +
      " %u\n"
      "Icon=corvalith-bridge\n"
      "MimeType=x-scheme-handler/corvalith;\n"
      "NoDisplay=true\n"
      "Terminal=false\n");
}
