// macOS: with POSIX_SPAWN_CLOEXEC_DEFAULT only the descriptors named in file
// actions reach the child.
#include "launch_fds.h"

int closeOtherDescriptors(posix_spawn_file_actions_t*, short* flags) {
  *flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
  return 0;
}
