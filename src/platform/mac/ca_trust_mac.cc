// The system's trust on macOS: libcurl's own, which follows the system's trust
// settings; there is no folder to go through.
#include "ca_trust.h"

CATrust systemCATrust() {
  return CATrust{};
}
