// The freedesktop origin attribute, as platform/linux/mark_linux.cc writes it.
#include "mark_readback.h"

#include <sys/xattr.h>

std::optional<std::string> markedOrigin(const std::string& path) {
  char value[512];
  ssize_t n = getxattr(path.c_str(), "user.xdg.origin.url", value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<size_t>(n));
}
