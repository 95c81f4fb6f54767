// The proxy choice of downloads, from the environment: HTTPS_PROXY for https,
// HTTP_PROXY for http (upper case first, then lower case), NO_PROXY for hosts
// reached directly, and never a proxy for localhost or a loopback address.
// When none of those variables is set, the system's settings (read through
// system_proxy.h) take their place. The chosen proxy is read the way libcurl
// reads it, and one that libcurl would misread or drop fails the request: a
// proxy is never dropped in silence, so nothing goes out directly in its place.
// Pure functions over the values; nothing here reads the environment but
// proxyEnvFromProcess, and nothing reads the system's settings but the reader a
// ProxyEnv names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "errors.h"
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
// (as libcurl finds one: letters, digits, "+", "-" and "." before ":/") reads
// as http://. With none of the variables set, systemProxyFor of what
// env.System reads.
//
// The proxy chosen must be one libcurl reads as written: a scheme of http,
// https, socks4, socks4a, socks5, socks5h or socks followed by "//"; no
// control character or space; a user name and password (up to the first "@",
// split at the first ":") whose percent escapes are whole and decode to no
// control character; a host (a name, an address, or an IPv6 literal in
// brackets); a port, when one follows a ":", from 1 to 65535; and no "@" after
// the host, where libcurl would read a "/", "?" or "#" of the user information
// as the host's end. Otherwise the error reads
// `invalid proxy "<redactProxy(proxy)>": <reason>`, and the reason quotes
// nothing of the proxy but its scheme.
Result<std::string> proxyFor(const ProxyEnv& env, std::string_view scheme, std::string_view host,
                             std::string_view port);

// The proxy the system's settings give a request (scheme and host as for
// proxyFor), or "" for a direct connection: the enabled server of the scheme,
// with a host, unless the host is loopback, an exception or, with
// ExcludeSimpleHostnames, a name without a dot. Host names and patterns compare
// without regard to ASCII case or one trailing dot. The URL is
// "http://host:port" (an IPv6 literal in brackets, port 80 when absent) in the
// standard text form, so an error quotes it as redactURL gives it. An enabled
// server whose host holds anything but letters, digits, ".", "-" and "_" (or
// an IPv6 literal), or whose port is outside 1 to 65535, is an error as
// proxyFor gives it; an enabled server with no host at all names none.
Result<std::string> systemProxyFor(const SystemProxySettings& settings, std::string_view scheme,
                                   std::string_view host);
