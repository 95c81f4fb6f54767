// The proxy choice of downloads, from the environment: HTTPS_PROXY for https,
// HTTP_PROXY for http (upper case first, then lower case), NO_PROXY for hosts
// reached directly, and never a proxy for localhost or a loopback address.
// When none of those variables is set, the system's settings (read through
// system_proxy.h) take their place. Pure functions over the values; nothing here reads the
// environment but proxyEnvFromProcess, nothing reads the system's settings but
// the reader a ProxyEnv names, and nothing fails.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "system_proxy_settings.h"

struct ProxyEnv {
  std::string HTTPProxy;  // as set, empty when unset
  std::string HTTPSProxy;
  std::string NoProxy;
  // Read for a request only when all three above are unset, and never for
  // loopback; null reads nothing. Only the process's own environment names the
  // system's reader, so a ProxyEnv a test builds never reaches the machine's.
  std::optional<SystemProxySettings> (*System)() = nullptr;
};

// Reads the variables through getenv (a lookup that gives nullopt for unset;
// an empty value is taken as unset too).
ProxyEnv proxyEnvFrom(const std::function<std::optional<std::string>(const char*)>& getenv);

// The process's environment, read on the first call and kept for the process;
// its System is readSystemProxySettings.
const ProxyEnv& proxyEnvFromProcess();

// The proxy URL for a request (scheme "http" or "https", host as in the URL:
// a name, an IPv4 literal or a bracketed IPv6 literal, and the port, "" for the
// scheme's default), or "" for a direct connection. A proxy without a scheme
// reads as http://. With none of the variables set, systemProxyFor of what
// env.System reads.
std::string proxyFor(const ProxyEnv& env, std::string_view scheme, std::string_view host,
                     std::string_view port);

// The proxy the system's settings give a request (scheme and host as for
// proxyFor), or "" for a direct connection: the enabled server of the scheme,
// with a host, unless the host is loopback, an exception or, with
// ExcludeSimpleHostnames, a name without a dot. Host names and patterns compare
// without regard to ASCII case or one trailing dot. The URL is
// "http://host:port" (an IPv6 literal in brackets, port 80 when absent) in the
// standard text form, so an error quotes it as redactURL gives it; a host that
// holds anything but letters, digits, ".", "-" and "_" (or an IPv6 literal)
// names no proxy.
std::string systemProxyFor(const SystemProxySettings& settings, std::string_view scheme,
                           std::string_view host);
