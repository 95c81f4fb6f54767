// Off Apple the program reads no system-wide proxy setting: a proxy comes from
// the environment's variables alone.
#include "system_proxy.h"

std::optional<SystemProxySettings> readSystemProxySettings() {
  return std::nullopt;
}
