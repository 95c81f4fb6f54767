#include "redact.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "text.h"

namespace {

constexpr std::string_view kShown = "REDACTED";

// The query keys of signed links whose values are credentials: the storage
// services' signatures, credentials and session tokens, and a bearer token.
// Services differ in how they spell them, so any ASCII case matches.
constexpr std::string_view kSignedLinkKeys[] = {
    "X-Amz-Signature",
    "X-Amz-Credential",
    "X-Amz-Security-Token",
    "X-Goog-Signature",
    "X-Goog-Credential",
    "Signature",
    "sig",
    "access_token",
};

bool isSignedLinkKey(std::string_view key) {
  for (std::string_view k : kSignedLinkKeys) {
    if (equalsIgnoringAsciiCase(key, k)) return true;
  }
  return false;
}

// `token` alone is matched exactly as spelled: `Token` is another key.
bool isCredentialKey(std::string_view key) {
  return key == "token" || isSignedLinkKey(key);
}

// The credential step shared by both URL forms: the values of each credential
// key, whatever their number, become one "REDACTED" under the key as spelled;
// true when there was any.
bool hideCredentials(Query& q) {
  bool any = false;
  for (auto& [key, values] : q) {
    if (!isCredentialKey(key)) continue;
    values = {std::string(kShown)};
    any = true;
  }
  return any;
}

// The values of a URL's signed-link keys as libcurl may quote them: as written
// in the query and as decoded. Each piece is read by parseQuery's own rules, so
// a piece it skips, which the log shows as written, is not one of them.
std::vector<std::string> signedLinkValues(std::string_view rawQuery) {
  std::vector<std::string> found;
  while (!rawQuery.empty()) {
    size_t amp = rawQuery.find('&');
    std::string_view piece = rawQuery.substr(0, amp);
    rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
    Query one = parseQuery(piece);
    if (one.size() != 1 || !isSignedLinkKey(one.begin()->first)) continue;
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos) found.emplace_back(piece.substr(eq + 1));
    found.push_back(one.begin()->second.front());
  }
  return found;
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

// A proxy's password as a person writes it: from the first ":" after "//" to
// the last "@" of the text, whatever "/", "?" or "#" it holds; "" when there is
// none.
std::string proxyPasswordIn(std::string_view proxy) {
  size_t from = proxy.find("://");
  size_t at = proxy.rfind('@');
  if (from == std::string_view::npos || at == std::string_view::npos || at < from + 3) return "";
  std::string_view userinfo = proxy.substr(from + 3, at - from - 3);
  size_t colon = userinfo.find(':');
  if (colon == std::string_view::npos) return "";
  return std::string(userinfo.substr(colon + 1));
}

bool isSchemeText(std::string_view s) {
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string redactURL(const URL& u) {
  Query q = parseQuery(u.RawQuery);
  // Without a credential the query is written back as it stood.
  if (!hideCredentials(q)) return urlString(u);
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
  changed |= hideCredentials(q);
  // Untouched, the query is written back as it stood, as redactURL does.
  if (changed) link.RawQuery = encodeQuery(q);
  return urlString(link);
}

std::string redactProxy(std::string_view proxy) {
  size_t at = proxy.rfind('@');
  if (at == std::string_view::npos) return redactURL(proxy);
  size_t from = proxy.find("://");
  if (from == std::string_view::npos || from > at || !isSchemeText(proxy.substr(0, from))) {
    return std::string(kShown);
  }
  // The user information's "/", "?" and "#" escaped, so that the parse reads
  // all of it as user information and hides the whole password.
  std::string text(proxy.substr(0, from + 3));
  for (char c : proxy.substr(from + 3, at - from - 3)) {
    if (c == '/') {
      text += "%2F";
    } else if (c == '?') {
      text += "%3F";
    } else if (c == '#') {
      text += "%23";
    } else {
      text += c;
    }
  }
  text += proxy.substr(at);
  return redactURL(text);
}

std::string withoutSecrets(std::string message, std::string_view proxy, const URL& u) {
  auto replaceAll = [&message](std::string_view text, std::string_view shown) {
    if (text.empty() || text == shown) return;
    for (size_t at = message.find(text); at != std::string::npos;
         at = message.find(text, at + shown.size())) {
      message.replace(at, text.size(), shown);
    }
  };
  auto hide = [&replaceAll](const std::string& secret) { replaceAll(secret, kShown); };
  // libcurl quotes the proxy text whole, as it was handed over, when it cannot
  // read it; a proxy's password may hold what ends a URL's authority, so the
  // whole text goes first, then its password read either way.
  replaceAll(proxy, redactProxy(proxy));
  hide(proxyPasswordIn(proxy));
  // The password of each text libcurl was given, as written there, and the
  // URL's password decoded, the form libcurl sends on.
  hide(passwordIn(proxy));
  // A URL's password is hidden as written and as decoded; a URL without one
  // has nothing to hide, whatever its text holds between ":" and "@".
  if (u.HasPassword) {
    hide(passwordIn(urlStringWithSecrets(u)));
    hide(u.Password);
  }
  // The signed-link values, longest first, so that no shorter one takes a part
  // of a longer one and leaves the rest showing. `token` values are not looked
  // for here: only the URL forms hide them.
  std::vector<std::string> values = signedLinkValues(u.RawQuery);
  std::sort(values.begin(), values.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& value : values) hide(value);
  return message;
}
