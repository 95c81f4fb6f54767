// macOS marks a download with quarantine properties, which this helper does not
// read: nothing is read back here.
#include "mark_readback.h"

std::optional<std::string> markedOrigin(const std::string&) {
  return std::nullopt;
}
