// Forcing a written file to stable storage, as far as the platform can: through
// the device's write cache where it allows that. One file per system:
// platform/mac/fullsync_mac.cc (F_FULLFSYNC, then fsync) or
// platform/linux/fullsync_linux.cc (fsync).
#pragma once

// 0 on success, else -1 with errno set, like fsync.
int fullSync(int fd);
