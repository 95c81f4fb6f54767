// The system's own proxy settings, as macOS keeps them for the whole machine
// (System Settings' web proxies and their bypass list). A listener that launchd
// starts gets no proxy variables, so on a network that needs a proxy only these
// reach it. What they mean for a request is proxy.h's rule (systemProxyFor);
// this header holds the one read of them, one file per platform.
#pragma once

#include <optional>

#include "system_proxy_settings.h"

// The system's current settings: the manual web proxies, their exceptions and
// the simple-host-name switch, read afresh at each call (a long-running listener
// sees a change of network). Nothing where the system keeps no such settings or
// gives none; a proxy auto-configuration file, automatic discovery and SOCKS are
// never read. One file per platform.
std::optional<SystemProxySettings> readSystemProxySettings();
