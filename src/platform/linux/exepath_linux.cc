// The running executable on Linux: the kernel's link /proc/self/exe, which names
// the file the process was started from, whatever argv[0] says.
#include <unistd.h>

#include <string>

#include "exepath.h"

Result<std::string> systemExecutablePath() {
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return makeError("cannot find executable path");
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return success(buf);
    }
    buf.resize(buf.size() * 2);  // possibly cut short: try again with more room
  }
}
