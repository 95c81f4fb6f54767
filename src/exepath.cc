// The platform-neutral half of finding the running executable: the working folder
// captured at start, the relative-path rule and the resolution of symbolic links.
#include "exepath.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "file_paths.h"

namespace {

Result<std::string> readWorkingDir() {
  std::string buf(PATH_MAX, '\0');
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return makeError(std::string("getcwd: ") + std::strerror(errno));
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  return success(buf);
}

// A static initialiser: the path the system gives may be relative to the folder the
// program was started in, and the program may change folders before it asks.
const Result<std::string> kStartDir = readWorkingDir();

}  // namespace

const Result<std::string>& startWorkingDir() {
  return kStartDir;
}

std::string absoluteAgainst(std::string_view path, std::string_view cwd) {
  if (!path.empty() && path[0] == '/') return std::string(path);
  if (path.size() > 2 && path.substr(0, 2) == "./") path.remove_prefix(2);
  std::string out(cwd);
  out += '/';
  out += path;
  return out;
}

Result<std::string> resolveExecutable() {
  Result<std::string> given = systemExecutablePath();
  if (!given.ok()) return given;
  std::string path = given.value;
  if (path.empty() || path[0] != '/') {
    const Result<std::string>& cwd = startWorkingDir();
    if (!cwd.ok()) return cwd;
    path = absoluteAgainst(path, cwd.value);
  }
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return fsError("realpath", path, errno);
  std::string resolved = cleanPath(real);
  std::free(real);
  return success(resolved);
}
