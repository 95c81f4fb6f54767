// The texts of the notification calls. GVariant's parser takes the escapes of
// C string literals and \uXXXX; a string must be valid UTF-8 and holds no NUL.
#include "platform/freedesktop/feedback_args_freedesktop.h"

#include <charconv>
#include <cstdio>

#include "text.h"

namespace {

constexpr std::string_view kAppName = "Corvalith Bridge";
// The name of the icon that the installer puts in the hicolor theme.
constexpr std::string_view kAppIcon = "corvalith-bridge";

// The options every call shares: the session bus, the server's object, and
// the time limit gdbus keeps for the reply.
std::vector<std::string> callPrefix(std::string_view method) {
  // The limit of 2 s is also kCallLimit in feedback_freedesktop.cc, which ends a child still
  // running after it; change both together. The method stands last because the callers append its
  // parameters, which gdbus takes in order.
  return {"call",          "--session",
          "--timeout",     "2",
          "--dest",        "org.freedesktop.Notifications",
          "--object-path", "/org/freedesktop/Notifications",
          "--method",      "org.freedesktop.Notifications." + std::string(method)};
}

}  // namespace

std::string gvariantString(std::string_view text) {
  // Repaired before the loop, so that the bytes of a character beyond ASCII can be copied one by
  // one below and still form valid UTF-8.
  const std::string valid = repairUTF8(text);
  std::string out = "'";
  for (char c : valid) {
    switch (c) {
      case '\'':
        out += "\\'";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\0':
        out += "\\ufffd";
        break;
      default:
        // Where char is signed, a byte from 0x80 on is negative; without the cast each byte of "ö"
        // would count as a control byte and be escaped.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '\'';
  return out;
}

// A single pass over the input, so the "&" of an entity just written is not escaped again. An
// entity already in the text is escaped like the rest, and shows as it was written.
std::string markupEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The values after the prefix are positional and follow Notify's signature, so their order must
// not change.
std::vector<std::string> notifyCallArgs(const Notification& n) {
  std::vector<std::string> args = callPrefix("Notify");
  args.push_back(gvariantString(kAppName));
  args.push_back("uint32 " + std::to_string(n.ReplacesId));
  args.push_back(gvariantString(kAppIcon));
  args.push_back(gvariantString(n.Summary));
  // Markup first, then the literal: gdbus undoes the outer layer and the server the inner one.
  args.push_back(gvariantString(markupEscape(n.Body)));
  // An empty array has no element to tell its type, so the type is written out, as for the empty
  // hints below.
  args.push_back("@as []");
  // A Percent of 0 still sends the hint, as {'value': <int32 0>}; only an absent one leaves it
  // out.
  args.push_back(n.Percent ? "{'value': <int32 " + std::to_string(*n.Percent) + ">}" : "@a{sv} {}");
  args.push_back("int32 -1");
  return args;
}

std::vector<std::string> closeCallArgs(uint32_t id) {
  std::vector<std::string> args = callPrefix("CloseNotification");
  args.push_back("uint32 " + std::to_string(id));
  return args;
}

std::optional<uint32_t> parseNotifyReply(std::string_view reply) {
  std::string_view s = trimLineEnd(reply);
  constexpr std::string_view kOpen = "(uint32 ";
  constexpr std::string_view kClose = ",)";
  if (!hasPrefix(s, kOpen) || !hasSuffix(s, kClose)) return std::nullopt;
  // The two marks cannot overlap, so the length never goes below zero: "(uint32 7,)" has 11
  // characters, less 8 and 2 leaves "7".
  std::string_view digits = s.substr(kOpen.size(), s.size() - kOpen.size() - kClose.size());
  uint32_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Refuses an empty number, a number beyond 32 bits such as 4294967296, and anything left over
  // after the digits.
  if (ec != std::errc() || end != digits.data() + digits.size() || id == 0) return std::nullopt;
  return id;
}
