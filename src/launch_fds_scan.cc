// Systems without a close-from action: list the descriptors open now and close
// each in the child. The program's logic is single-threaded, so the list cannot
// change between here and the spawn.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "launch_fds.h"

namespace {

std::vector<int> openDescriptors() {
  std::vector<int> fds;
  if (DIR* dir = opendir("/dev/fd")) {
    int own = dirfd(dir);
    while (dirent* e = readdir(dir)) {
      char* end = nullptr;
      long fd = std::strtol(e->d_name, &end, 10);
      if (end == e->d_name || *end != '\0' || fd < 3 || fd == own) continue;
      fds.push_back(static_cast<int>(fd));
    }
    closedir(dir);
    return fds;
  }
  // No /dev/fd: probe each possible descriptor, within a bound that keeps a
  // huge descriptor limit from making every start slow.
  long max = sysconf(_SC_OPEN_MAX);
  if (max < 0 || max > 65536) max = 65536;
  for (int fd = 3; fd < max; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) fds.push_back(fd);
  }
  return fds;
}

}  // namespace

int closeOtherDescriptors(posix_spawn_file_actions_t* fa, short*) {
  for (int fd : openDescriptors()) {
    if (int rc = posix_spawn_file_actions_addclose(fa, fd)) return rc;
  }
  return 0;
}
