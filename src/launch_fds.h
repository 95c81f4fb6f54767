// Keeps the process's own descriptors (the log file, libcurl's sockets) out of a
// started program, the way the system offers it: platform/mac/launch_fds_mac.cc
// (POSIX_SPAWN_CLOEXEC_DEFAULT) on macOS; off it, as the C library allows
// (platform/linux/sources.cmake picks), launch_fds_glibc.cc (one close-from
// action) or launch_fds_scan.cc (one close action per open descriptor). Touches
// no descriptor itself.
#pragma once

#include <spawn.h>

// Adds to fa, or to the spawn flags, what closes every descriptor from 3 up in
// the child; 0 to 2 come from the file actions added before. Gives 0 or an
// error number, like the posix_spawn calls it makes.
int closeOtherDescriptors(posix_spawn_file_actions_t* fa, short* flags);
