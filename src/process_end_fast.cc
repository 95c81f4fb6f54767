// Ends the process at once with _exit: no atexit handlers, no static
// destructors, no unloading. Nothing can be lost: a command-line run writes its
// log lines and the download with write(2) only, closes the file before it
// reports, and puts nothing through stdio (flushed all the same, in case);
// libcurl's clean-up would only free memory and close sockets, which the kernel
// does anyway, and a started program is never waited for.
#include <unistd.h>

#include <cstdio>

#include "process_end.h"

void endCommandLineRun(int status) {
  std::fflush(nullptr);
  _exit(status);
}
