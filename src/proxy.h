// The proxy choice of downloads, from the environment: HTTPS_PROXY for https,
// HTTP_PROXY for http (upper case first, then lower case), NO_PROXY for hosts
// reached directly, and never a proxy for localhost or a loopback address.
// Pure functions over the values; nothing here reads the environment but
// proxyEnvFromProcess, and nothing fails.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct ProxyEnv {
  std::string HTTPProxy;  // as set, empty when unset
  std::string HTTPSProxy;
  std::string NoProxy;
};

// Reads the variables through getenv (a lookup that gives nullopt for unset;
// an empty value is taken as unset too).
ProxyEnv proxyEnvFrom(const std::function<std::optional<std::string>(const char*)>& getenv);

// The process's environment, read on the first call and kept for the process.
const ProxyEnv& proxyEnvFromProcess();

// The proxy URL for a request (scheme "http" or "https", host as in the URL:
// a name, an IPv4 literal or a bracketed IPv6 literal, and the port, "" for the
// scheme's default), or "" for a direct connection. A proxy without a scheme
// reads as http://.
std::string proxyFor(const ProxyEnv& env, std::string_view scheme, std::string_view host,
                     std::string_view port);
