// Starting programs with posix_spawn: never through a shell, never splitting a
// text, never waiting for a started slicer; only runAndWait waits, for its own child.
#include "launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "env.h"
#include "file_paths.h"
#include "launch_fds.h"
#include "opener.h"
#include "text.h"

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

Error execError(std::string_view program, std::string_view reason) {
  return makeError("exec: \"" + std::string(program) + "\": " + std::string(reason));
}

// Starts program with args after argument zero, which is the program text as
// given. The child gets the environment and current folder, /dev/null on its
// standard streams, no other descriptor, and default handling of the signals
// this process ignores for itself.
Result<pid_t> startProgram(const std::string& program, const std::vector<std::string>& args) {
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
  for (int fd : {1, 2}) {
    if (int rc = posix_spawn_file_actions_addopen(&actions.fa, fd, "/dev/null", O_WRONLY, 0)) {
      return refused(rc);
    }
  }
  if (int rc = closeOtherDescriptors(&actions.fa, &flags)) return refused(rc);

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
    return refused(rc);
  }
  return success(pid);
}

Status startDetached(const std::string& program, const std::vector<std::string>& args) {
  reapEnded();
  Result<pid_t> started = startProgram(program, args);
  if (!started.ok()) return started.error;
  detachedChildren().push_back(started.value);
  return std::nullopt;
}

// A path that begins with "-" would read as an option to `open` or a slicer.
std::string asOperand(std::string_view path) {
  std::string out = hasPrefix(path, "-") ? "./" : "";
  out += path;
  return out;
}

}  // namespace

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

Status launchCommand(std::string_view cmd, const std::vector<std::string>& args,
                     std::string_view filePath) {
  std::string file = asOperand(filePath);
  if (hasSuffix(toLower(cmd), ".app")) {
    // `open` takes the application after -a, then documents; what follows the
    // document it reads by its own rules.
    std::vector<std::string> allArgs{"-a", std::string(cmd), file};
    allArgs.insert(allArgs.end(), args.begin(), args.end());
    return startDetached("open", allArgs);
  }
  if (std::optional<ProgramCall> call = platformLaunchCall(cmd, file)) {
    return startDetached(call->Program, call->Args);
  }
  std::vector<std::string> allArgs = args;
  allArgs.push_back(file);
  return startDetached(std::string(cmd), allArgs);
}

Status openWithDefault(std::string_view filePath) {
  ProgramCall call = defaultOpenCall(asOperand(filePath));
  return startDetached(call.Program, call.Args);
}

Status runAndWait(std::string_view program, const std::vector<std::string>& args) {
  reapEnded();
  Result<pid_t> started = startProgram(std::string(program), args);
  if (!started.ok()) return started.error;
  int status;
  while (waitpid(started.value, &status, 0) < 0 && errno == EINTR) {
  }
  return std::nullopt;
}
