// macOS hands links over as get-URL events only: every start listens for them.
#include "link_input.h"

NoArgumentStart noArgumentStart() {
  return NoArgumentStart::Listen;
}

bool linksEndWithInput() {
  return false;
}
