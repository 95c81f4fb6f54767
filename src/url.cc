#include "url.h"

#include <algorithm>
#include <optional>

#include "text.h"

namespace {

// What a percent-escape or a raw byte may stand for depends on the part of the
// URL it is in; each part has its own set of characters left unescaped.
enum class Part { Host, UserPassword, Path, QueryComponent, Fragment };

bool isAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool isOneOf(unsigned char c, std::string_view set) {
  return set.find(static_cast<char>(c)) != std::string_view::npos;
}

// Whether byte c must be written as "%XX" in the given part.
bool shouldEscape(unsigned char c, Part part) {
  if (isAlnum(c)) return false;
  if (part == Part::Host && isOneOf(c, "!$&'()*+,;=:[]<>\"")) return false;
  if (isOneOf(c, "-_.~")) return false;
  if (isOneOf(c, "$&+,/:;=?@")) {
    switch (part) {
      case Part::UserPassword:
        return c == '@' || c == '/' || c == '?' || c == ':';
      case Part::QueryComponent:
        return true;
      case Part::Fragment:
        return false;
      case Part::Path:
        return c == '?';
      case Part::Host:
        return true;
    }
  }
  return true;
}

std::string escape(std::string_view s, Part part) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c == ' ' && part == Part::QueryComponent) {
      out += '+';
    } else if (shouldEscape(c, part)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// Decodes the escapes of one part; the reason on failure names the fault.
std::optional<std::string> unescape(std::string_view s, Part part, std::string* reason) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) {
        *reason = "invalid URL escape " + quoted(s.substr(i, 3));
        return std::nullopt;
      }
      unsigned char v = static_cast<unsigned char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      // In a host an escape may only stand for "%" itself or for a byte of a
      // multi-byte character; anything else would hide a delimiter.
      if (part == Part::Host && v < 0x80 && s.substr(i, 3) != "%25") {
        *reason = "invalid URL escape " + quoted(s.substr(i, 3));
        return std::nullopt;
      }
      out += static_cast<char>(v);
      i += 2;
    } else if (c == '+' && part == Part::QueryComponent) {
      out += ' ';
    } else {
      if (part == Part::Host && c < 0x80 && shouldEscape(c, part)) {
        *reason = "invalid character " + quoted(s.substr(i, 1)) + " in host name";
        return std::nullopt;
      }
      out += static_cast<char>(c);
    }
  }
  return out;
}

// True when s is a valid escaped form for the part: only escapes and bytes
// that the part may hold as they are.
bool validEncoded(std::string_view s, Part part) {
  for (unsigned char c : s) {
    if (isOneOf(c, "!$&'()*+,;=:@[]") || c == '%') continue;
    if (shouldEscape(c, part)) return false;
  }
  return true;
}

// The written form of a decoded part: the text as it was written when that
// decodes to the same and is validly escaped, else a fresh escape.
std::string escapedForm(const std::string& decoded, const std::string& raw, Part part) {
  if (!raw.empty() && validEncoded(raw, part)) {
    std::string ignored;
    std::optional<std::string> back = unescape(raw, part, &ignored);
    if (back && *back == decoded) return raw;
  }
  return escape(decoded, part);
}

bool validOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (unsigned char c : port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool validUserinfo(std::string_view s) {
  for (unsigned char c : s) {
    if (isAlnum(c) || isOneOf(c, "-._:~!$&'()*+,;=%@")) continue;
    return false;
  }
  return true;
}

std::optional<std::string> parseHost(std::string_view host, std::string* reason) {
  if (!host.empty() && host[0] == '[') {
    // An IPv6 literal: its port, if any, follows the closing bracket.
    size_t close = host.rfind(']');
    if (close == std::string_view::npos) {
      *reason = "missing ']' in host";
      return std::nullopt;
    }
    std::string_view port = host.substr(close + 1);
    if (!validOptionalPort(port)) {
      *reason = "invalid port " + quoted(port) + " after host";
      return std::nullopt;
    }
  } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    std::string_view port = host.substr(colon);
    if (!validOptionalPort(port)) {
      *reason = "invalid port " + quoted(port) + " after host";
      return std::nullopt;
    }
  }
  return unescape(host, Part::Host, reason);
}

bool parseAuthority(std::string_view authority, URL& u, std::string* reason) {
  size_t at = authority.rfind('@');
  std::optional<std::string> host =
      parseHost(at == std::string_view::npos ? authority : authority.substr(at + 1), reason);
  if (!host) return false;
  u.Host = *host;
  u.RawHost = std::string(at == std::string_view::npos ? authority : authority.substr(at + 1));
  if (at == std::string_view::npos) return true;

  std::string_view userinfo = authority.substr(0, at);
  if (!validUserinfo(userinfo)) {
    *reason = "invalid userinfo";
    return false;
  }
  size_t colon = userinfo.find(':');
  std::optional<std::string> user = unescape(userinfo.substr(0, colon), Part::UserPassword, reason);
  if (!user) return false;
  u.HasUser = true;
  u.Username = *user;
  if (colon != std::string_view::npos) {
    std::optional<std::string> pass =
        unescape(userinfo.substr(colon + 1), Part::UserPassword, reason);
    if (!pass) return false;
    u.HasPassword = true;
    u.Password = *pass;
  }
  return true;
}

// The scheme is the text before the first ":" when it is a letter followed by
// letters, digits, "+", "-" or "."; otherwise there is none.
bool splitScheme(std::string_view raw, std::string& scheme, std::string_view& rest,
                 std::string* reason) {
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char c = raw[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) {
        *reason = "missing protocol scheme";
        return false;
      }
      scheme = asciiLower(raw.substr(0, i));
      rest = raw.substr(i + 1);
      return true;
    }
    break;
  }
  scheme.clear();
  rest = raw;
  return true;
}

bool parseInto(std::string_view raw, URL& u, std::string* reason) {
  for (unsigned char c : raw) {
    if (c < 0x20 || c == 0x7f) {
      *reason = "invalid control character in URL";
      return false;
    }
  }

  size_t hash = raw.find('#');
  if (hash != std::string_view::npos) {
    std::string_view frag = raw.substr(hash + 1);
    std::optional<std::string> decoded = unescape(frag, Part::Fragment, reason);
    if (!decoded) return false;
    u.HasFragment = true;
    u.Fragment = *decoded;
    u.RawFragment = std::string(frag);
    raw = raw.substr(0, hash);
  }

  std::string_view rest;
  if (!splitScheme(raw, u.Scheme, rest, reason)) return false;

  size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    u.HasQuery = true;
    u.RawQuery = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }

  if (rest.empty() || rest[0] != '/') {
    if (!u.Scheme.empty()) {
      u.Opaque = std::string(rest);
      return true;
    }
    // Without a scheme, a colon in the first segment would read as one.
    std::string_view segment = rest.substr(0, rest.find('/'));
    if (segment.find(':') != std::string_view::npos) {
      *reason = "first path segment in URL cannot contain colon";
      return false;
    }
  }

  if (rest.substr(0, 2) == "//") {
    std::string_view authority = rest.substr(2);
    size_t slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, slash);
    u.HasAuthority = true;
    if (!parseAuthority(authority, u, reason)) return false;
  }

  std::optional<std::string> path = unescape(rest, Part::Path, reason);
  if (!path) return false;
  u.Path = *path;
  u.RawPath = std::string(rest);
  return true;
}

// Whether the standard text form writes an authority ("//...") for u.
bool writesAuthority(const URL& u) {
  return u.HasAuthority || !u.Host.empty() || u.HasUser;
}

std::string format(const URL& u, bool withSecrets) {
  std::string out;
  if (!u.Scheme.empty()) out += u.Scheme + ":";
  if (!u.Opaque.empty()) {
    out += u.Opaque;
  } else {
    if (writesAuthority(u)) {
      out += "//";
      if (u.HasUser) {
        out += escape(u.Username, Part::UserPassword);
        if (u.HasPassword) {
          out += ":";
          out += withSecrets ? escape(u.Password, Part::UserPassword) : "REDACTED";
        }
        out += "@";
      }
      // The host as it was written: its escapes already passed the host rules,
      // and a name in another script reaches the client as the user wrote it.
      out += u.RawHost.empty() ? escape(u.Host, Part::Host) : u.RawHost;
    }
    std::string path = escapedForm(u.Path, u.RawPath, Part::Path);
    // Without an authority, a path that begins with "//" would read back as one.
    if (out.find("//") == std::string::npos && path.substr(0, 2) == "//") {
      path.replace(0, 2, "/%2F");
    }
    if (!path.empty() && path[0] != '/' && !out.empty() && !u.Host.empty()) out += "/";
    // A relative path whose first segment holds a colon would read as a scheme.
    if (out.empty()) {
      for (size_t i = 0; i < path.size() && path[i] != '/'; ++i) {
        if (path[i] == ':') path.replace(i, 1, "%3A");
      }
    }
    out += path;
  }
  if (u.HasQuery) out += "?" + u.RawQuery;
  if (u.HasFragment) out += "#" + escapedForm(u.Fragment, u.RawFragment, Part::Fragment);
  return out;
}

// The path as the standard text form writes it, escapes and all; a rootless
// path after a scheme is the opaque rest.
std::string writtenPath(const URL& u) {
  if (!u.Opaque.empty()) return u.Opaque;
  return escapedForm(u.Path, u.RawPath, Part::Path);
}

// Gives u a resolved path in the written form, where parseURL would have put it.
void setWrittenPath(URL& u, const std::string& path) {
  if (!u.Scheme.empty() && !writesAuthority(u) && !path.empty() && path[0] != '/') {
    u.Opaque = path;
    u.Path.clear();
    u.RawPath.clear();
    return;
  }
  u.Opaque.clear();
  u.RawPath = path;
  // Every piece came from a written form, whose escapes always decode.
  std::string ignored;
  u.Path = unescape(path, Part::Path, &ignored).value_or(path);
}

// Base's path without its last segment, followed by a relative reference's path.
std::string mergePaths(const URL& base, std::string_view refPath) {
  std::string basePath = writtenPath(base);
  if (writesAuthority(base) && basePath.empty()) return "/" + std::string(refPath);
  size_t slash = basePath.rfind('/');
  basePath.erase(slash == std::string::npos ? 0 : slash + 1);
  return basePath + std::string(refPath);
}

// RFC 3986's removal of "." and ".." segments. It runs on the written path, so
// "%2E" and "%2F" are never read as a dot or a slash.
std::string removeDotSegments(std::string_view in) {
  std::string out;
  auto dropLastSegment = [&out] {
    size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./") || in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      dropLastSegment();
    } else if (in == "/..") {
      in = "/";
      dropLastSegment();
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      size_t end = std::min(in.find('/', 1), in.size());
      out += in.substr(0, end);
      in.remove_prefix(end);
    }
  }
  return out;
}

}  // namespace

URL resolveReference(const URL& base, const URL& ref) {
  URL target;
  std::string path = writtenPath(ref);
  if (!ref.Scheme.empty() || ref.HasAuthority) {
    target = ref;
    if (target.Scheme.empty()) target.Scheme = base.Scheme;
    path = removeDotSegments(path);
  } else {
    target = base;
    if (path.empty()) {
      path = writtenPath(base);
      if (ref.HasQuery) {
        target.HasQuery = true;
        target.RawQuery = ref.RawQuery;
      }
    } else {
      path = removeDotSegments(path[0] == '/' ? path : mergePaths(base, path));
      target.HasQuery = ref.HasQuery;
      target.RawQuery = ref.RawQuery;
    }
    target.HasFragment = ref.HasFragment;
    target.Fragment = ref.Fragment;
    target.RawFragment = ref.RawFragment;
  }
  setWrittenPath(target, path);
  return target;
}

Result<URL> parseURL(std::string_view raw) {
  URL u;
  std::string reason;
  if (!parseInto(raw, u, &reason)) {
    // The quoted link is what redactURL gives, and for a text that does not
    // parse that is always "REDACTED": the raw link may carry a token.
    return makeError("parse \"REDACTED\": " + reason);
  }
  return success(std::move(u));
}

std::string urlString(const URL& u) {
  return format(u, false);
}

std::string urlStringWithSecrets(const URL& u) {
  return format(u, true);
}

Query parseQuery(std::string_view rawQuery) {
  Query q;
  while (!rawQuery.empty()) {
    size_t amp = rawQuery.find('&');
    std::string_view piece = rawQuery.substr(0, amp);
    rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
    if (piece.empty() || piece.find(';') != std::string_view::npos) continue;
    size_t eq = piece.find('=');
    std::string ignored;
    std::optional<std::string> key = unescape(piece.substr(0, eq), Part::QueryComponent, &ignored);
    if (!key) continue;
    std::optional<std::string> value =
        eq == std::string_view::npos
            ? std::optional<std::string>(std::string())
            : unescape(piece.substr(eq + 1), Part::QueryComponent, &ignored);
    if (!value) continue;
    q[*key].push_back(std::move(*value));
  }
  return q;
}

std::string encodeQuery(const Query& q) {
  std::string out;
  for (const auto& [key, values] : q) {
    std::string k = escape(key, Part::QueryComponent);
    for (const std::string& v : values) {
      if (!out.empty()) out += '&';
      out += k + "=" + escape(v, Part::QueryComponent);
    }
  }
  return out;
}

const std::string* firstValue(const Query& q, const std::string& key) {
  auto it = q.find(key);
  return it == q.end() || it->second.empty() ? nullptr : &it->second.front();
}

HostPort splitHostPort(std::string_view text, HostPortForm form) {
  if (form == HostPortForm::Authority) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return {text, {}};
    size_t close = text.rfind(']');
    if (close != std::string_view::npos && close > colon) return {text, {}};
    return {text.substr(0, colon), text.substr(colon + 1)};
  }
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return {text, {}};
    std::string_view port;
    if (close + 1 < text.size() && text[close + 1] == ':') port = text.substr(close + 2);
    return {text.substr(0, close + 1), port};
  }
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
    return {text, {}};
  }
  return {text.substr(0, colon), text.substr(colon + 1)};
}
