#include "proxy.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <vector>

#include "env.h"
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
  if (entry.size() > 1 && entry.back() == '.') entry.remove_suffix(1);
  // ".example.com" is written for the names under example.com, as "*.example.com" is.
  if (entry.front() == '.') return hasSuffix(h.Name, entry) && h.Name.size() > entry.size();
  return globMatches(entry, h.Name);
}

bool isProxyHostByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// The proxy URL of a system server: "" when it is off or names no usable host.
std::string serverURL(const SystemProxyServer& server) {
  if (!server.Enabled) return "";
  std::string_view host = trimBlanks(server.Host);
  if (host.empty()) return "";
  std::string authority;
  if (std::optional<IP> ip = parseIP(host); ip && !ip->V4) {
    authority = host.front() == '[' ? std::string(host) : "[" + std::string(host) + "]";
  } else {
    for (char c : host) {
      if (!isProxyHostByte(c)) return "";
    }
    authority = host;
  }
  int port = server.Port >= 1 && server.Port <= 65535 ? server.Port : 80;
  return "http://" + authority + ":" + std::to_string(port);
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

std::string proxyFor(const ProxyEnv& env, std::string_view scheme, std::string_view host,
                     std::string_view port) {
  // Any variable set, even NO_PROXY alone, keeps the system's settings out.
  if (env.HTTPProxy.empty() && env.HTTPSProxy.empty() && env.NoProxy.empty()) {
    if (!env.System || (scheme != "http" && scheme != "https")) return "";
    if (isLoopbackHost(comparedHost(host))) return "";
    std::optional<SystemProxySettings> settings = env.System();
    return settings ? systemProxyFor(*settings, scheme, host) : "";
  }
  std::string proxy = scheme == "https" ? env.HTTPSProxy : scheme == "http" ? env.HTTPProxy : "";
  if (proxy.empty()) return "";

  std::string lowerHost = asciiLower(host);
  if (!lowerHost.empty() && lowerHost.back() == '.') lowerHost.pop_back();
  std::optional<IP> hostIP = parseIP(lowerHost);
  if (lowerHost == "localhost" || hasSuffix(lowerHost, ".localhost")) return "";
  if (hostIP && isLoopback(*hostIP)) return "";

  std::string effectivePort(port);
  if (effectivePort.empty()) effectivePort = scheme == "https" ? "443" : "80";
  std::string noProxy = asciiLower(env.NoProxy);
  std::string_view rest = noProxy;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view entry = trimBlanks(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") return "";
    if (entryMatches(entry, lowerHost, effectivePort, hostIP)) return "";
  }

  if (proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
  return proxy;
}

std::string systemProxyFor(const SystemProxySettings& settings, std::string_view scheme,
                           std::string_view host) {
  std::string proxy = scheme == "https"  ? serverURL(settings.HTTPS)
                      : scheme == "http" ? serverURL(settings.HTTP)
                                         : "";
  if (proxy.empty()) return "";
  ComparedHost h = comparedHost(host);
  if (h.Name.empty() || isLoopbackHost(h)) return "";
  if (settings.ExcludeSimpleHostnames && !h.Address && h.Name.find('.') == std::string::npos) {
    return "";
  }
  for (const std::string& exception : settings.Exceptions) {
    std::string entry = asciiLower(trimBlanks(exception));
    if (entry.empty()) continue;
    if (exceptionMatches(entry, h)) return "";
  }
  return proxy;
}
