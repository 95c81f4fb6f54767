#include "redact.h"

#include <utility>

namespace {

constexpr std::string_view kShown = "REDACTED";

// The token step shared by both URL forms: every `token` value becomes one
// "REDACTED"; true when there was any.
bool hideToken(Query& q) {
  auto it = q.find("token");
  if (it == q.end()) return false;
  it->second = {std::string(kShown)};
  return true;
}

// The password in a URL's text as written: between the first ":" of the
// user information and the last "@" of the authority; "" when there is none.
// Found by position alone, so a proxy text that does not parse is covered too.
std::string passwordIn(std::string_view text) {
  size_t from = text.find("://");
  from = from == std::string_view::npos ? 0 : from + 3;
  size_t end = text.find_first_of("/?#", from);
  std::string_view authority = text.substr(from, end == std::string_view::npos ? end : end - from);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return "";
  size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return "";
  return std::string(authority.substr(colon + 1, at - colon - 1));
}

}  // namespace

std::string redactURL(const URL& u) {
  Query q = parseQuery(u.RawQuery);
  // Without a token the query is written back as it stood.
  if (!hideToken(q)) return urlString(u);
  URL shown = u;
  shown.RawQuery = encodeQuery(q);
  return urlString(shown);
}

std::string redactURL(const Result<URL>& parsed) {
  return parsed.ok() ? redactURL(parsed.value) : std::string(kShown);
}

std::string redactURL(std::string_view raw) {
  return redactURL(parseURL(raw));
}

std::string redactReceivedURL(const std::string& raw) {
  Result<URL> parsed = parseURL(raw);
  if (!parsed.ok()) return std::string(kShown);
  URL link = std::move(parsed.value);
  Query q = parseQuery(link.RawQuery);
  bool changed = false;
  if (auto urls = q.find("url"); urls != q.end()) {
    for (std::string& value : urls->second) {
      std::string hidden = redactURL(value);
      changed |= hidden != value;
      value = std::move(hidden);
    }
  }
  changed |= hideToken(q);
  // Untouched, the query is written back as it stood, as redactURL does.
  if (changed) link.RawQuery = encodeQuery(q);
  return urlString(link);
}

std::string withoutSecrets(std::string message, std::string_view proxy, const URL& u) {
  auto hide = [&message](const std::string& secret) {
    if (secret.empty()) return;
    for (size_t at = message.find(secret); at != std::string::npos;
         at = message.find(secret, at + kShown.size())) {
      message.replace(at, secret.size(), kShown);
    }
  };
  // The password of each text libcurl was given, as written there, and the
  // URL's password decoded, the form libcurl sends on.
  hide(passwordIn(proxy));
  // A URL's password is hidden as written and as decoded; a URL without one
  // has nothing to hide, whatever its text holds between ":" and "@".
  if (u.HasPassword) {
    hide(passwordIn(urlStringWithSecrets(u)));
    hide(u.Password);
  }
  return message;
}
