// The system's own proxy settings, as macOS keeps them for the whole machine
// (System Settings' web proxies and their bypass list). A listener that launchd
// starts gets no proxy variables, so on a network that needs a proxy only these
// reach it. What they mean for a request is proxy.h's rule (systemProxyFor);
// this header holds the record and the one read of it.
#pragma once

#include <optional>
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

// The system's current settings: the manual web proxies, their exceptions and
// the simple-host-name switch, read afresh at each call (a long-running listener
// sees a change of network). Nothing where the system keeps no such settings or
// gives none; a proxy auto-configuration file, automatic discovery and SOCKS are
// never read. One file per platform.
std::optional<SystemProxySettings> readSystemProxySettings();
