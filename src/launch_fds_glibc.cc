// glibc 2.34 and later: one file action closes everything from 3 up in the child.
#include "launch_fds.h"

int closeOtherDescriptors(posix_spawn_file_actions_t* fa, short*) {
  return posix_spawn_file_actions_addclosefrom_np(fa, 3);
}
