// The freedesktop form of the marking: the user.xdg.origin.url attribute, which
// file managers show and which survives a copy by tools that keep attributes.
#include <sys/xattr.h>

#include "mark.h"

void markFromInternet(const std::string& path, const std::string& dataURL) {
  // File systems without user attributes (tmpfs on older kernels) refuse it;
  // the file is still a good download, so the failure is not reported.
  (void)setxattr(path.c_str(), "user.xdg.origin.url", dataURL.data(), dataURL.size(), 0);
}
