// The record of the system's own proxy settings, as macOS keeps them for the
// whole machine (System Settings' web proxies and their bypass list): what
// system_proxy.h reads and proxy.h's systemProxyFor applies.
#pragma once

#include <string>
#include <vector>

// One manually configured web proxy.
struct SystemProxyServer {
  bool Enabled = false;
  std::string Host;  // a name or an address as the settings hold it; "" when absent
  int Port = 0;      // 0 when absent
};

struct SystemProxySettings {
  SystemProxyServer HTTP;   // for http URLs
  SystemProxyServer HTTPS;  // for https URLs, reached through a tunnel
  // Hosts reached directly, as the system's bypass list writes them:
  // "*.example.com" (any name under example.com; "*" stands for any run of
  // characters, ".example.com" reads as "*.example.com"), "example.com" (that
  // name alone), "169.254/16" or "fd00::/8" (an address range, for address
  // literals only; IPv4 with one to four octets), an address.
  std::vector<std::string> Exceptions;
  bool ExcludeSimpleHostnames = false;  // names without a dot go direct
};
