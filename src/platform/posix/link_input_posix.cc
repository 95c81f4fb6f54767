// macOS's rules off macOS: every start listens, and standard input stands in
// for the event loop, which never ends on its own.
#include "link_input.h"

NoArgumentStart noArgumentStart() {
  return NoArgumentStart::Listen;
}

bool linksEndWithInput() {
  return false;
}
