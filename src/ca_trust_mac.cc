// The system's trust on macOS: libcurl's own, which follows the system's trust
// settings; there is no folder to go through. Kept alone in its file so that a
// test build can supply its own definition at link time.
#include "ca_trust.h"

CATrust systemCATrust() {
  return CATrust{};
}
