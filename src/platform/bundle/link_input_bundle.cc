// macOS's rules: every start listens. On macOS the links come as get-URL
// events; off macOS standard input stands in for the event loop, which never
// ends on its own, so the end of input waits to be ended too.
#include "link_input.h"

NoArgumentStart noArgumentStart() {
  return NoArgumentStart::Listen;
}

bool linksEndWithInput() {
  return false;
}
