// The calls that show and close desktop notifications, as arguments of
// `gdbus call` on the session bus: the server's interface of the Desktop
// Notifications protocol, each value in GVariant's text form with its type
// written out (gdbus reads the types from the server's introspection when it
// can, and from the text alone when it cannot). Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One notification to show, or to put in place of the one shown as ReplacesId.
struct Notification {
  uint32_t ReplacesId = 0;     // 0: a new notification
  std::string Summary;         // plain text
  std::string Body;            // plain text: escaped here for servers that read markup
  std::optional<int> Percent;  // the `value` hint of servers that draw progress bars
};

// text as a GVariant string literal in single quotes: quotes and backslashes
// escaped, control bytes as escapes, other characters as UTF-8 (a byte that is
// not valid UTF-8, and NUL, which no D-Bus string holds, as U+FFFD).
std::string gvariantString(std::string_view text);

// text with "&", "<" and ">" as the entities of the server's markup.
std::string markupEscape(std::string_view text);

// The arguments after `gdbus` that show n, with this program's name and icon,
// never expiring before the server's own time.
std::vector<std::string> notifyCallArgs(const Notification& n);

// The arguments after `gdbus` that close the notification id.
std::vector<std::string> closeCallArgs(uint32_t id);

// The id in gdbus's print of Notify's reply, "(uint32 7,)" and a line end, or
// nothing for any other text or for 0, which names no notification.
std::optional<uint32_t> parseNotifyReply(std::string_view reply);
