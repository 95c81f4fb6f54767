#include "redirects.h"

#include <utility>

#include "text.h"

bool isFollowedRedirect(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

std::optional<URL> redirectTarget(const URL& current, const std::string& location) {
  Result<URL> sent = parseURL(location);
  if (!sent.ok()) return std::nullopt;
  if (sent.value.Scheme.empty() && !sent.value.HasAuthority) {
    return resolveReference(current, sent.value);
  }
  if (sent.value.Scheme.empty()) sent.value.Scheme = current.Scheme;
  return std::move(sent.value);
}

std::string originOf(const URL& u) {
  auto [host, port] = splitHostPort(u.Host, HostPortForm::Authority);
  if (port.empty()) port = u.Scheme == "https" ? "443" : "80";
  return u.Scheme + "://" + asciiLower(host) + ":" + std::string(port);
}

std::string refererFor(const URL& from, const URL& to) {
  if (from.Scheme == "https" && to.Scheme == "http") return "";
  std::string referer;
  if (originOf(from) == originOf(to)) {
    URL bare = from;
    bare.HasUser = bare.HasPassword = false;
    bare.Username.clear();
    bare.Password.clear();
    bare.HasFragment = false;
    bare.Fragment.clear();
    bare.RawFragment.clear();
    referer = urlStringWithSecrets(bare);
  } else {
    referer = from.Scheme + "://" + from.Host + "/";
  }
  // A header value must never carry a line break into the request.
  for (unsigned char c : referer) {
    if (c < 0x20 || c == 0x7f) return "";
  }
  return referer;
}
