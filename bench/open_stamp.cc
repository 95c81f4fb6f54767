// Stands in for `open` in the latency benchmark: writes the moment it started
// (CLOCK_MONOTONIC, in nanoseconds) to $BENCH_STAMP and exits at once, so the
// benchmark can tell when a link's program started, whatever waits after it.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* path = std::getenv("BENCH_STAMP");
  if (!path) return 2;
  char text[32];
  int n = std::snprintf(text, sizeof text, "%lld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 2;
  bool ok = write(fd, text, static_cast<size_t>(n)) == n;
  close(fd);
  return ok ? 0 : 2;
}
