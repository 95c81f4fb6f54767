// The redirect and Referer rules of a download, as pure functions: which
// statuses are followed and how often, where a Location leads, and what
// Referer the next request carries. No network, no file, no log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url.h"

// A download follows at most nine redirects: the tenth one it reads ends it
// ("stopped after 10 redirects"), and its Location is never asked for.
inline constexpr int kMaxRedirects = 10;

// 301, 302, 303, 307 and 308 are followed, always with GET.
bool isFollowedRedirect(int code);

// The URL a Location leads to from current. An absolute Location, or one with
// an authority, is taken as the server sent it (one without a scheme gets
// current's): it needs no resolving, so its path is requested as written, as
// the first link's is, and "http:///x" stays a URL without a host. Any other
// is resolved against current by resolveReference. Nothing when the Location
// does not parse.
std::optional<URL> redirectTarget(const URL& current, const std::string& location);

// "scheme://host:port" with the host lower-cased and the scheme's default port
// written out, so that two spellings of one origin compare equal.
std::string originOf(const URL& u);

// The Referer of a redirected request: none from https to http; never user
// information or a fragment; only the origin when the redirect leaves the
// origin, so that a token in the query never travels to a third party. ""
// means none.
std::string refererFor(const URL& from, const URL& to);
