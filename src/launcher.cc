// Starting programs with posix_spawn: never through a shell, never splitting a
// text, never waiting for a started slicer. runAndWait waits for its own child,
// and a broker is waited for until it exits or its time is up, never for the
// end of its output: the slicer it starts may write to that file for days.
#include "launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "env.h"
#include "file_paths.h"
#include "launch_fds.h"
#include "opener.h"
#include "text.h"
#include "unique_fd.h"

extern char** environ;

namespace {

// Owners of the spawn records, so that every way out of a start destroys them.
struct SpawnAttr {
  posix_spawnattr_t attr;
  int init = posix_spawnattr_init(&attr);
  ~SpawnAttr() {
    if (init == 0) posix_spawnattr_destroy(&attr);
  }
};

struct FileActions {
  posix_spawn_file_actions_t fa;
  int init = posix_spawn_file_actions_init(&fa);
  ~FileActions() {
    if (init == 0) posix_spawn_file_actions_destroy(&fa);
  }
};

// Children started and not waited for. A listener runs for days, so each start
// collects those that have ended; by id only, so that a child someone else
// waits for (runAndWait's, the installer's tool) is never taken from them.
std::vector<pid_t>& detachedChildren() {
  static std::vector<pid_t> ids;
  return ids;
}

void reapEnded() {
  std::erase_if(detachedChildren(), [](pid_t pid) {
    int status;
    pid_t r;
    do {
      r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// Why a child could not change to folder, or 0 when it could (or none is asked).
int folderError(const std::string& folder) {
  if (folder.empty()) return 0;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return access(folder.c_str(), X_OK) == 0 ? 0 : errno;
}

Error execError(std::string_view program, std::string_view reason) {
  return makeError("exec: \"" + std::string(program) + "\": " + std::string(reason));
}

Status startDetached(const std::string& program, const std::vector<std::string>& args,
                     const std::string& folder = "") {
  reapEnded();
  Result<pid_t> started = startChild(program, args, {}, folder);
  if (!started.ok()) return started.error;
  detachedChildren().push_back(started.value);
  return std::nullopt;
}

// A broker's standard error: a regular file, so that a slicer inheriting it can
// write without end and never be stopped, removed from its folder at once so
// that nothing is left behind. Above 2 and close-on-exec, so that only the file
// action that makes it the child's standard error hands it on. Without one
// (no writable temporary folder) the broker writes to /dev/null and its exit
// status alone is told.
UniqueFd brokerErrorFile() {
  std::string path = joinPath(tempDir(), "corvalith-bridge-broker.XXXXXX");
  UniqueFd made(mkstemp(path.data()));
  if (!made.valid()) return made;
  unlink(path.c_str());
  return UniqueFd(fcntl(made.get(), F_DUPFD_CLOEXEC, 3));
}

// The first limit bytes of the file behind fd, read from its start whatever
// its offset.
std::string readHead(int fd, size_t limit) {
  std::string out(limit, '\0');
  size_t got = 0;
  while (fd >= 0 && got < limit) {
    ssize_t n = pread(fd, out.data() + got, limit - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return out;
}

// How pid ended, or nothing when it still runs after limit (or was collected
// elsewhere). Polls: no call waits for a child with a time limit on every
// system without a signal handler or a thread, and each pause is an eighth of
// the time waited so far, so that a broker that exits at once is seen to
// end within a small share of its own run.
std::optional<ProgramEnd> waitUpTo(pid_t pid, std::chrono::milliseconds limit) {
  using namespace std::chrono;
  const steady_clock::time_point start = steady_clock::now();
  for (;;) {
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFSIGNALED(status)) return ProgramEnd{true, WTERMSIG(status)};
      return ProgramEnd{false, WEXITSTATUS(status)};
    }
    if (r < 0 && errno != EINTR) return std::nullopt;
    const steady_clock::duration waited = steady_clock::now() - start;
    if (waited >= limit) return std::nullopt;
    const steady_clock::duration pause =
        std::clamp<steady_clock::duration>(waited / 8, microseconds(20), milliseconds(10));
    std::this_thread::sleep_for(std::min<steady_clock::duration>(pause, limit - waited));
  }
}

// Starts a broker and tells how it ended; one still running after limit is
// left to run and collected later, like a slicer.
Status startBroker(const ProgramCall& call, std::chrono::milliseconds limit) {
  reapEnded();
  UniqueFd errors = brokerErrorFile();
  Result<pid_t> started = startChild(call.Program, call.Args, {-1, errors.get()}, call.Folder);
  if (!started.ok()) return started.error;
  std::optional<ProgramEnd> end = waitUpTo(started.value, limit);
  if (!end) {
    detachedChildren().push_back(started.value);
    return std::nullopt;
  }
  return brokerOutcome(call.Program, *end, readHead(errors.get(), 4096));
}

// A path that begins with "-" would read as an option to `open` or a slicer.
std::string asOperand(std::string_view path) {
  std::string out = hasPrefix(path, "-") ? "./" : "";
  out += path;
  return out;
}

}  // namespace

Result<pid_t> startChild(const std::string& program, const std::vector<std::string>& args,
                         const ChildStreams& streams, const std::string& folder) {
  // The child would get each text only up to a NUL: another program or
  // argument than the one asked for, and than the log shows. Refused before
  // any search, as the system refuses such a name.
  bool nul = containsNul(program);
  for (const std::string& arg : args) nul = nul || containsNul(arg);
  if (nul) return fsError("fork/exec", program, EINVAL);
  Result<std::string> found = findProgram(program);
  if (!found.ok()) return *found.error;
  const std::string& path = found.value;
  auto refused = [&](int rc) { return fsError("fork/exec", path, rc); };

  FileActions actions;
  if (actions.init != 0) return refused(actions.init);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (int rc = posix_spawn_file_actions_addopen(&actions.fa, 0, "/dev/null", O_RDONLY, 0)) {
    return refused(rc);
  }
  // Before the closing actions, which close the given descriptors themselves
  // in the child.
  for (auto [fd, given] : {std::pair{1, streams.Out}, std::pair{2, streams.Err}}) {
    if (int rc = given >= 0 ? posix_spawn_file_actions_adddup2(&actions.fa, given, fd)
                            : posix_spawn_file_actions_addopen(&actions.fa, fd, "/dev/null",
                                                               O_WRONLY, 0)) {
      return refused(rc);
    }
  }
  if (int rc = closeOtherDescriptors(&actions.fa, &flags)) return refused(rc);
  if (!folder.empty()) {
    if (int rc = addStartFolder(&actions.fa, folder.c_str())) return refused(rc);
  }

  SpawnAttr attr;
  if (attr.init != 0) return refused(attr.init);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  if (int rc = posix_spawnattr_setsigmask(&attr.attr, &none)) return refused(rc);
  if (int rc = posix_spawnattr_setsigdefault(&attr.attr, &defaults)) return refused(rc);
  if (int rc = posix_spawnattr_setflags(&attr.attr, flags)) return refused(rc);

  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid;
  if (int rc = posix_spawn(&pid, path.c_str(), &actions.fa, &attr.attr, argv.data(), environ)) {
    // The child's change of folder fails with the same numbers as its exec.
    if (int why = folderError(folder)) return fsError("chdir", folder, why);
    return refused(rc);
  }
  return success(pid);
}

// A name found through an empty or relative element is refused: the current
// folder is wherever the program happened to start, and a file planted there
// must not run in place of a system command such as `open`.
Result<std::string> findProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return success(program);
  const std::string env = envValue("PATH").value_or("");
  std::string_view list = env;
  // No PATH lists no folder at all, while ":" lists the current one twice.
  for (size_t start = 0; !list.empty() && start <= list.size();) {
    size_t colon = list.find(':', start);
    if (colon == std::string_view::npos) colon = list.size();
    std::string_view dir = list.substr(start, colon - start);
    start = colon + 1;
    std::string candidate = joinPath(dir.empty() ? "." : dir, program);
    if (!isExecutableFile(candidate)) continue;
    if (candidate[0] != '/') {
      return execError(program, "cannot run executable found relative to current directory");
    }
    return success(candidate);
  }
  return execError(program, "executable file not found in $PATH");
}

Status brokerOutcome(std::string_view program, ProgramEnd end, std::string_view output) {
  if (!end.Signaled && end.Code == 0) return std::nullopt;
  std::string text = "open: " + std::string(program) + ": ";
  if (end.Signaled) return makeError(text + "killed by signal " + std::to_string(end.Code));
  // A first line that is empty says nothing; the message is the first that does.
  for (size_t start = 0; start < output.size();) {
    size_t stop = std::min(output.find('\n', start), output.size());
    std::string_view line = trimBlanks(trimLineEnd(output.substr(start, stop - start)));
    start = stop + 1;
    // The output was cut at a byte count, maybe inside a character.
    if (!line.empty()) return makeError(text + repairUTF8(line));
  }
  return makeError(text + "exit status " + std::to_string(end.Code));
}

Status launchCommand(std::string_view cmd, const std::vector<std::string>& args,
                     std::string_view filePath, bool modelFile,
                     std::chrono::milliseconds brokerWait) {
  std::string file = asOperand(filePath);
  if (hasSuffix(toLower(cmd), ".app")) {
    // `open` takes the application after -a, then documents; what follows the
    // document it reads by its own rules.
    std::vector<std::string> allArgs{"-a", std::string(cmd), file};
    allArgs.insert(allArgs.end(), args.begin(), args.end());
    return startBroker({"open", allArgs}, brokerWait);
  }
  Result<std::optional<ProgramCall>> call = platformLaunchCall(cmd, file);
  if (!call.ok()) return call.error;
  if (call.value && call.value->DefaultApplication && !modelFile) {
    return makeError("open: not a model file: " + std::string(filePath));
  }
  if (call.value && call.value->Direct) {
    return startDetached(call.value->Program, call.value->Args, call.value->Folder);
  }
  if (call.value) return startBroker(*call.value, brokerWait);
  std::vector<std::string> allArgs = args;
  allArgs.push_back(file);
  return startDetached(std::string(cmd), allArgs);
}

Status openWithDefault(std::string_view filePath, std::chrono::milliseconds brokerWait) {
  return startBroker(defaultOpenCall(asOperand(filePath)), brokerWait);
}

std::optional<ProgramEnd> runUpTo(std::string_view program, const std::vector<std::string>& args,
                                  std::chrono::milliseconds limit) {
  reapEnded();
  Result<pid_t> started = startChild(std::string(program), args, {});
  if (!started.ok()) return std::nullopt;
  std::optional<ProgramEnd> end = waitUpTo(started.value, limit);
  if (!end) detachedChildren().push_back(started.value);
  return end;
}

Status runAndWait(std::string_view program, const std::vector<std::string>& args) {
  reapEnded();
  Result<pid_t> started = startChild(std::string(program), args, {});
  if (!started.ok()) return started.error;
  int status;
  while (waitpid(started.value, &status, 0) < 0 && errno == EINTR) {
  }
  return std::nullopt;
}
