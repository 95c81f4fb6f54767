#include "redirects.h"

#include <curl/curl.h>

#include <utility>

#include "text.h"

namespace {

// A Location resolved against the URL that was asked for, the way libcurl
// resolves it for a redirect it reports; "" when either does not parse.
std::string resolveLocation(const std::string& base, const std::string& location) {
  CURLU* u = curl_url();
  if (!u) return "";
  std::string resolved;
  char* text = nullptr;
  if (curl_url_set(u, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) ==
          CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK) {
    resolved = text;
  }
  curl_free(text);
  curl_url_cleanup(u);
  return resolved;
}

}  // namespace

bool isFollowedRedirect(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

std::optional<URL> redirectTarget(const URL& current, const std::string& location) {
  Result<URL> sent = parseURL(location);
  if (!sent.ok()) return std::nullopt;
  if (sent.value.Scheme.empty() && !sent.value.HasAuthority) {
    std::string resolved = resolveLocation(urlStringWithSecrets(current), location);
    if (resolved.empty()) return std::nullopt;
    Result<URL> next = parseURL(resolved);
    if (!next.ok()) return std::nullopt;
    return std::move(next.value);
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
