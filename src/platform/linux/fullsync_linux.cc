// Linux: fsync already reaches the device's stable storage.
#include <unistd.h>

#include "fullsync.h"

int fullSync(int fd) {
  return fsync(fd);
}
