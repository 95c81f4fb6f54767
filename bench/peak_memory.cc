// Runs one command in a process of its own and prints the command's peak
// resident memory and wall time, for the benchmarks:
//
//   peak_memory COMMAND [ARG...]
//
// prints "<peak KiB> <seconds>" on standard output and exits with the command's
// status (the command's own standard output goes to standard error).
//
// Why a program of its own: the kernel carries the peak resident memory of the
// process that calls exec over into the command's ru_maxrss. A child made by
// posix_spawn shares its parent's memory until it runs the command, and one
// made by fork starts with a copy of its parent's pages, so measured from a
// benchmark that holds megabytes of bodies, any command smaller than the
// benchmark reads as large as the benchmark. Forked from this program, whose
// own pages are a few hundred KiB, the figure is the command's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: peak_memory COMMAND [ARG...]\n", stderr);
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("wait4");
    return 2;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The unit of ru_maxrss is the system's choice (KiB on Linux, bytes on
  // macOS): the build names it, in bytes.
  long kib = usage.ru_maxrss * long{CORVALITH_MAXRSS_UNIT} / 1024;
  std::printf("%ld %.9f\n", kib, seconds);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
