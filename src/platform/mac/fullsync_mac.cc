// macOS: fsync leaves the data in the drive's cache; F_FULLFSYNC flushes that too.
// File systems without it (some network and FAT volumes) get the ordinary flush.
#include <fcntl.h>
#include <unistd.h>

#include "fullsync.h"

int fullSync(int fd) {
  if (fcntl(fd, F_FULLFSYNC) == 0) return 0;
  return fsync(fd);
}
