#include "proxy.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <vector>

#include "env.h"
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

}  // namespace

ProxyEnv proxyEnvFrom(const std::function<std::optional<std::string>(const char*)>& getenv) {
  ProxyEnv env;
  env.HTTPProxy = firstSet(getenv, "HTTP_PROXY", "http_proxy");
  env.HTTPSProxy = firstSet(getenv, "HTTPS_PROXY", "https_proxy");
  env.NoProxy = firstSet(getenv, "NO_PROXY", "no_proxy");
  return env;
}

const ProxyEnv& proxyEnvFromProcess() {
  static const ProxyEnv env = proxyEnvFrom([](const char* name) { return envValue(name); });
  return env;
}

std::string proxyFor(const ProxyEnv& env, std::string_view scheme, std::string_view host,
                     std::string_view port) {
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
