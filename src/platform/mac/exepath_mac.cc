// The running executable on macOS: dyld's record of the path the program was
// started by, which may be relative to the folder it was started in.
#include <mach-o/dyld.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "exepath.h"

Result<std::string> systemExecutablePath() {
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);  // asks for the size it needs
  std::string buf(size + 1, '\0');
  if (size == 0 || _NSGetExecutablePath(buf.data(), &size) != 0 || buf[0] == '\0') {
    return makeError("cannot find executable path");
  }
  buf.resize(std::strlen(buf.c_str()));
  return success(buf);
}
