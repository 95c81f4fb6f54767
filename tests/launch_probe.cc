// Stands in for `open` and for slicers in the launch tests: writes its process
// id and what it was started with (arguments, folder, open descriptors, signal
// state) to $CORVALITH_PROBE_DIR/<name>.rec, where <name> is the last element
// of its argument zero. With $CORVALITH_PROBE_HOLD set it then waits, at most 30 s,
// for that file to appear, so a test can keep it running.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  std::string out;
  out += "pid " + std::to_string(getpid()) + "\n";
  out += "argv0 " + std::string(argv[0]) + "\n";
  for (int i = 1; i < argc; ++i) out += "arg " + std::string(argv[i]) + "\n";
  char cwd[4096];
  out += "cwd " + std::string(getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";

  struct stat null;
  stat("/dev/null", &null);
  for (int fd = 0; fd < 1024; ++fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) continue;
    bool isNull = st.st_dev == null.st_dev && st.st_ino == null.st_ino;
    int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
    out += "fd " + std::to_string(fd) + (isNull ? " null" : " other") +
           (mode == O_RDONLY   ? " r"
            : mode == O_WRONLY ? " w"
                               : " rw") +
           "\n";
  }

  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  for (int sig = 1; sig < 32; ++sig) {
    struct sigaction sa;
    if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN) {
      out += "ignored " + std::to_string(sig) + "\n";
    }
    if (sigismember(&blocked, sig) == 1) out += "blocked " + std::to_string(sig) + "\n";
  }

  const char* dir = std::getenv("CORVALITH_PROBE_DIR");
  if (!dir) return 2;
  std::string name = argv[0];
  name = name.substr(name.rfind('/') + 1);
  std::string tmp = std::string(dir) + "/" + name + ".tmp";
  std::string rec = std::string(dir) + "/" + name + ".rec";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return 2;
  std::fputs(out.c_str(), f);
  std::fclose(f);
  // Renamed into place whole, so a polling test never reads half a record.
  std::rename(tmp.c_str(), rec.c_str());

  if (const char* hold = std::getenv("CORVALITH_PROBE_HOLD")) {
    struct stat st;
    for (int i = 0; i < 3000 && stat(hold, &st) != 0; ++i) usleep(10000);
  }
  return 0;
}
