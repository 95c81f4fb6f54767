#include "proxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "env.h"
#include "host_name.h"
#include "redact.h"
#include "system_proxy.h"
#include "text.h"
#include "url.h"

namespace {

// An empty value counts as unset, as envValue reads the process's own; a lookup
// passed in may still give one.
std::string firstSet(const std::function<std::optional<std::string>(const char*)>& getenv,
                     const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    std::optional<std::string> v = getenv(name);
    if (v && !v->empty()) return *v;
  }
  return "";
}

// An IP address as 16 bytes (IPv4 mapped into IPv6) and whether it was IPv4.
struct IP {
  std::array<unsigned char, 16> Bytes{};
  bool V4 = false;
};

std::optional<IP> parseIP(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  std::string s(text);
  IP ip;
  in_addr a4;
  if (inet_pton(AF_INET, s.c_str(), &a4) == 1) {
    ip.V4 = true;
    ip.Bytes[10] = ip.Bytes[11] = 0xff;
    std::memcpy(&ip.Bytes[12], &a4, 4);
    return ip;
  }
  in6_addr a6;
  if (inet_pton(AF_INET6, s.c_str(), &a6) == 1) {
    std::memcpy(ip.Bytes.data(), &a6, 16);
    return ip;
  }
  return std::nullopt;
}

bool isLoopback(const IP& ip) {
  static const unsigned char v6loop[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (ip.V4 || (ip.Bytes[10] == 0xff && ip.Bytes[11] == 0xff &&
                std::memcmp(ip.Bytes.data(), v6loop, 10) == 0)) {
    return ip.Bytes[12] == 127;
  }
  return std::memcmp(ip.Bytes.data(), v6loop, 16) == 0;
}

bool prefixMatches(const IP& net, int bits, const IP& ip) {
  for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    unsigned char mask = bits >= 8 ? 0xff : static_cast<unsigned char>(0xff << (8 - bits));
    if ((net.Bytes[i] & mask) != (ip.Bytes[i] & mask)) return false;
  }
  return true;
}

bool isASCII(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The request carries a name in another script in its ASCII form, so an entry
// written in that script ("examplé.test", ".examplé.test", "*.examplé.test")
// is compared in the same form; nothing for one that has none, which then
// matches nothing.
std::optional<std::string> asciiPattern(std::string_view entry) {
  if (isASCII(entry)) return std::string(entry);
  const std::string_view lead = hasPrefix(entry, "*.") ? "*." : hasPrefix(entry, ".") ? "." : "";
  std::optional<std::string> ascii = asciiHostName(entry.substr(lead.size()));
  if (!ascii) return std::nullopt;
  return std::string(lead) + *ascii;
}

// One NO_PROXY entry against the request's host (lower case) and port.
bool entryMatches(std::string_view entry, std::string_view host, std::string_view port,
                  const std::optional<IP>& hostIP) {
  // CIDR prefixes match IP literals only; they carry no port.
  size_t slash = entry.find('/');
  if (slash != std::string_view::npos) {
    std::optional<IP> net = parseIP(entry.substr(0, slash));
    std::string_view bitsText = entry.substr(slash + 1);
    if (!net || !hostIP || bitsText.empty() || bitsText.size() > 3) return false;
    int bits = 0;
    for (char c : bitsText) {
      if (c < '0' || c > '9') return false;
      bits = bits * 10 + (c - '0');
    }
    int max = net->V4 ? 32 : 128;
    if (bits > max) return false;
    if (net->V4 != hostIP->V4) return false;
    return prefixMatches(*net, net->V4 ? bits + 96 : bits, *hostIP);
  }
  auto [entryHost, entryPort] = splitHostPort(entry, HostPortForm::ListEntry);
  if (!entryPort.empty() && entryPort != port) return false;
  if (std::optional<IP> ip = parseIP(entryHost)) {
    return hostIP && hostIP->Bytes == ip->Bytes;
  }
  if (hasPrefix(entryHost, "*.")) entryHost.remove_prefix(1);
  if (entryHost.empty()) return false;
  const std::optional<std::string> asciiEntry = asciiPattern(entryHost);
  if (!asciiEntry) return false;
  entryHost = *asciiEntry;
  if (entryHost.front() == '.') {
    // ".example.com": subdomains only.
    return host.size() > entryHost.size() && hasSuffix(host, entryHost);
  }
  if (host == entryHost) return true;
  return host.size() > entryHost.size() && hasSuffix(host, entryHost) &&
         host[host.size() - entryHost.size() - 1] == '.';
}

// The request's host as the system's rules compare it, the way proxyFor reads
// it for NO_PROXY: ASCII lower case, without one trailing dot, and its address
// when it is a literal.
struct ComparedHost {
  std::string Name;
  std::optional<IP> Address;
};

ComparedHost comparedHost(std::string_view host) {
  ComparedHost h{asciiLower(host), std::nullopt};
  if (!h.Name.empty() && h.Name.back() == '.') h.Name.pop_back();
  h.Address = parseIP(h.Name);
  return h;
}

bool isLoopbackHost(const ComparedHost& h) {
  if (h.Name == "localhost" || hasSuffix(h.Name, ".localhost")) return true;
  return h.Address && isLoopback(*h.Address);
}

// A decimal number of at most digits digits, up to max; nothing otherwise.
std::optional<int> smallNumber(std::string_view text, size_t digits, int max) {
  if (text.empty() || text.size() > digits) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > max) return std::nullopt;
  return n;
}

// The network of a system exception's range: IPv4 written with one to four
// octets, the missing ones zero ("169.254" is 169.254.0.0), or an IPv6 address.
std::optional<IP> rangeNetwork(std::string_view text) {
  if (text.find(':') != std::string_view::npos) {
    std::optional<IP> ip = parseIP(text);
    if (ip && ip->V4) return std::nullopt;
    return ip;
  }
  IP ip;
  ip.V4 = true;
  ip.Bytes[10] = ip.Bytes[11] = 0xff;
  size_t octet = 0;
  for (;;) {
    size_t dot = text.find('.');
    std::optional<int> n = smallNumber(text.substr(0, dot), 3, 255);
    if (!n || octet == 4) return std::nullopt;
    ip.Bytes[12 + octet++] = static_cast<unsigned char>(*n);
    if (dot == std::string_view::npos) return ip;
    text.remove_prefix(dot + 1);
  }
}

// Whether name matches pattern, where each "*" stands for any run of characters.
bool globMatches(std::string_view pattern, std::string_view name) {
  size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == name;
  if (!hasPrefix(name, pattern.substr(0, star))) return false;
  name.remove_prefix(star);
  pattern.remove_prefix(star + 1);
  for (;;) {
    if (globMatches(pattern, name)) return true;
    if (name.empty()) return false;
    name.remove_prefix(1);
  }
}

// One entry of the system's exception list (lower case, trimmed) against the
// request's host.
bool exceptionMatches(std::string_view entry, const ComparedHost& h) {
  size_t slash = entry.find('/');
  if (slash != std::string_view::npos) {
    std::optional<IP> net = rangeNetwork(entry.substr(0, slash));
    if (!net || !h.Address || net->V4 != h.Address->V4) return false;
    std::optional<int> bits = smallNumber(entry.substr(slash + 1), 3, net->V4 ? 32 : 128);
    return bits && prefixMatches(*net, net->V4 ? *bits + 96 : *bits, *h.Address);
  }
  if (std::optional<IP> ip = parseIP(entry)) {
    return h.Address && h.Address->Bytes == ip->Bytes;
  }
  const std::optional<std::string> ascii = asciiPattern(entry);
  if (!ascii) return false;
  entry = *ascii;
  if (entry.size() > 1 && entry.back() == '.') entry.remove_suffix(1);
  // ".example.com" is written for the names under example.com, as "*.example.com" is.
  if (entry.front() == '.') return hasSuffix(h.Name, entry) && h.Name.size() > entry.size();
  return globMatches(entry, h.Name);
}

bool isProxyHostByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// A proxy that cannot be used, as the request's error gives it.
Error invalidProxy(std::string_view proxy, std::string_view reason) {
  return makeError("invalid proxy \"" + redactProxy(proxy) + "\": " + std::string(reason));
}

bool isSchemeByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The length of the scheme that begins text as libcurl finds one in a proxy:
// a run of scheme bytes followed by ":/"; 0 when there is none, which libcurl
// would fill in by guessing from the host name.
size_t schemeLength(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSchemeByte(text[i])) ++i;
  if (i == 0 || i + 1 >= text.size() || text[i] != ':' || text[i + 1] != '/') return 0;
  return i;
}

bool isControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What is wrong with a part of the proxy that libcurl percent-decodes (the
// user name, the password, a host name), or nothing. libcurl keeps a "%" that
// starts no escape as it is, and on a control byte in the decoded user name or
// password gives up the proxy altogether while the request goes on directly.
std::optional<std::string> decodingFault(std::string_view part, std::string_view what,
                                         std::string* decoded) {
  for (size_t i = 0; i < part.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(part[i]);
    if (c == '%') {
      int hi = i + 2 < part.size() ? hexValue(part[i + 1]) : -1;
      int lo = hi >= 0 ? hexValue(part[i + 2]) : -1;
      if (lo < 0) return std::string(what) + " holds a \"%\" that starts no escape";
      c = static_cast<unsigned char>(hi * 16 + lo);
      i += 2;
    }
    if (isControl(c)) return std::string(what) + " holds a control character once decoded";
    if (decoded) decoded->push_back(static_cast<char>(c));
  }
  return std::nullopt;
}

// The bytes libcurl refuses in a host name, once decoded.
bool isHostNameByte(char c) {
  return std::string_view(" /:#?!@{}[]\\$'\"^`*<>=;,+&()").find(c) == std::string_view::npos;
}

// Why libcurl could not use proxy, a text that begins with its scheme, as the
// proxy it names; nothing when it can. Stricter than libcurl wherever that
// costs a working proxy nothing, so that every text passed is read one way.
std::optional<std::string> proxyFault(std::string_view proxy) {
  for (char c : proxy) {
    if (isControl(static_cast<unsigned char>(c)) || c == ' ') {
      return "the proxy holds a control character or a space";
    }
  }
  size_t schemeLen = schemeLength(proxy);
  std::string scheme = asciiLower(proxy.substr(0, schemeLen));
  static constexpr std::string_view kSchemes[] = {"http",   "https",   "socks4", "socks4a",
                                                  "socks5", "socks5h", "socks"};
  if (std::find(std::begin(kSchemes), std::end(kSchemes), scheme) == std::end(kSchemes)) {
    return "unsupported scheme \"" + std::string(proxy.substr(0, schemeLen)) + "\"";
  }
  std::string_view rest = proxy.substr(schemeLen + 1);
  // libcurl takes one to three; only two leave no doubt where the host begins.
  if (!hasPrefix(rest, "//") || hasPrefix(rest, "///")) {
    return "the scheme is not followed by exactly \"//\"";
  }
  rest.remove_prefix(2);
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (end != std::string_view::npos && rest.find('@', end) != std::string_view::npos) {
    return "a \"/\", \"?\" or \"#\" in the user name or password is not written as %2F, %3F "
           "or %23";
  }
  if (size_t at = authority.find('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    if (authority.find('@') != std::string_view::npos) {
      return "an \"@\" in the user name or password is not written as %40";
    }
    size_t colon = userinfo.find(':');
    if (auto fault = decodingFault(userinfo.substr(0, colon), "the user name", nullptr)) {
      return fault;
    }
    if (colon != std::string_view::npos) {
      if (auto fault = decodingFault(userinfo.substr(colon + 1), "the password", nullptr)) {
        return fault;
      }
    }
  }
  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  if (hasPrefix(authority, "[")) {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return "the IPv6 address has no \"]\"";
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return "the IPv6 address is followed by more";
    hasPort = !after.empty();
    if (hasPort) port = after.substr(1);
    // A zone, as RFC 6874 writes it ("%25" and the interface), as libcurl reads it.
    std::string_view literal = host.substr(1, host.size() - 2);
    if (size_t percent = literal.find('%'); percent != std::string_view::npos) {
      std::string_view zone = literal.substr(percent + 1);
      if (!hasPrefix(zone, "25") || zone.size() < 3 || zone.size() > 2 + 15) {
        return "the IPv6 address's zone is not \"%25\" and an interface name";
      }
      for (char c : zone.substr(2)) {
        if (!isSchemeByte(c) && c != '_' && c != '~') {
          return "the IPv6 address's zone is not \"%25\" and an interface name";
        }
      }
      literal = literal.substr(0, percent);
    }
    in6_addr a6;
    if (inet_pton(AF_INET6, std::string(literal).c_str(), &a6) != 1) {
      return "the host is not an IPv6 address";
    }
  } else {
    size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    hasPort = colon != std::string_view::npos;
    if (hasPort) port = authority.substr(colon + 1);
    if (host.empty()) return "no host";
    std::string decoded;
    if (auto fault = decodingFault(host, "the host", &decoded)) return fault;
    for (char c : decoded) {
      if (!isHostNameByte(c)) return "the host is not a host name or an address";
      // libcurl is handed hosts in ASCII form only (it converts none).
      if (static_cast<unsigned char>(c) >= 0x80) {
        return "the host is not in ASCII form (write a name in another script as its xn-- name)";
      }
    }
  }
  // A ":" with nothing after it is the scheme's default port, to libcurl too.
  if (hasPort && !port.empty() && !smallNumber(port, 5, 65535).value_or(0)) {
    return "the port is not a number from 1 to 65535";
  }
  return std::nullopt;
}

// The proxy URL of a system server: "" when it is off or names no host.
Result<std::string> serverURL(const SystemProxyServer& server) {
  if (!server.Enabled) return success(std::string());
  std::string_view host = trimBlanks(server.Host);
  if (host.empty()) return success(std::string());
  bool literal = false;
  std::string authority;
  if (std::optional<IP> ip = parseIP(host); ip && !ip->V4) {
    authority = host.front() == '[' ? std::string(host) : "[" + std::string(host) + "]";
    literal = true;
  } else {
    authority = host;
  }
  int port = server.Port == 0 ? 80 : server.Port;
  std::string url = "http://" + authority + ":" + std::to_string(port);
  if (!literal) {
    for (char c : host) {
      if (!isProxyHostByte(c)) {
        return invalidProxy(url, "the server is not a host name or an address");
      }
    }
  }
  if (port < 1 || port > 65535) {
    return invalidProxy(url, "the port is not a number from 1 to 65535");
  }
  return success(std::move(url));
}

}  // namespace

ProxyEnv proxyEnvFrom(const std::function<std::optional<std::string>(const char*)>& getenv) {
  ProxyEnv env;
  env.HTTPProxy = firstSet(getenv, "HTTP_PROXY", "http_proxy");
  env.HTTPSProxy = firstSet(getenv, "HTTPS_PROXY", "https_proxy");
  env.NoProxy = firstSet(getenv, "NO_PROXY", "no_proxy");
  return env;
}

const ProxyEnv& proxyEnvFromProcess() {
  static const ProxyEnv env = [] {
    ProxyEnv fromProcess = proxyEnvFrom([](const char* name) { return envValue(name); });
    fromProcess.System = readSystemProxySettings;
    return fromProcess;
  }();
  return env;
}

Result<std::string> proxyFor(const ProxyEnv& env, std::string_view scheme, std::string_view host,
                             std::string_view port) {
  const Result<std::string> direct = success(std::string());
  // Any variable set, even NO_PROXY alone, keeps the system's settings out.
  if (env.HTTPProxy.empty() && env.HTTPSProxy.empty() && env.NoProxy.empty()) {
    if (!env.System || (scheme != "http" && scheme != "https")) return direct;
    if (isLoopbackHost(comparedHost(host))) return direct;
    std::optional<SystemProxySettings> settings = env.System();
    return settings ? systemProxyFor(*settings, scheme, host) : direct;
  }
  std::string proxy = scheme == "https" ? env.HTTPSProxy : scheme == "http" ? env.HTTPProxy : "";
  if (proxy.empty()) return direct;

  std::string lowerHost = asciiLower(host);
  if (!lowerHost.empty() && lowerHost.back() == '.') lowerHost.pop_back();
  std::optional<IP> hostIP = parseIP(lowerHost);
  if (lowerHost == "localhost" || hasSuffix(lowerHost, ".localhost")) return direct;
  if (hostIP && isLoopback(*hostIP)) return direct;

  std::string effectivePort(port);
  if (effectivePort.empty()) effectivePort = scheme == "https" ? "443" : "80";
  std::string noProxy = asciiLower(env.NoProxy);
  std::string_view rest = noProxy;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view entry = trimBlanks(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") return direct;
    if (entryMatches(entry, lowerHost, effectivePort, hostIP)) return direct;
  }

  // Without a scheme as libcurl finds one it would guess one from the host's
  // name ("ftp." gives ftp); http:// is written out so that it never guesses.
  if (schemeLength(proxy) == 0) proxy = "http://" + proxy;
  if (std::optional<std::string> fault = proxyFault(proxy)) return invalidProxy(proxy, *fault);
  return success(std::move(proxy));
}

Result<std::string> systemProxyFor(const SystemProxySettings& settings, std::string_view scheme,
                                   std::string_view host) {
  const Result<std::string> direct = success(std::string());
  const SystemProxyServer* server = scheme == "https"  ? &settings.HTTPS
                                    : scheme == "http" ? &settings.HTTP
                                                       : nullptr;
  if (!server || !server->Enabled) return direct;
  ComparedHost h = comparedHost(host);
  if (h.Name.empty() || isLoopbackHost(h)) return direct;
  if (settings.ExcludeSimpleHostnames && !h.Address && h.Name.find('.') == std::string::npos) {
    return direct;
  }
  for (const std::string& exception : settings.Exceptions) {
    std::string entry = asciiLower(trimBlanks(exception));
    if (entry.empty()) continue;
    if (exceptionMatches(entry, h)) return direct;
  }
  // Judged only now: a server that cannot be used fails the requests it
  // would carry, never those that go direct anyway.
  return serverURL(*server);
}
