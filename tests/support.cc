#include "support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

std::string tempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string folder =
      std::filesystem::path(base && *base ? base : "/tmp").lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

TempDir::TempDir() {
  std::string tmpl = tempFolder() + "/cvb-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests make folders unreadable or unwritable at times; give them back first.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(path, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(readFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool present(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

unsigned modeOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

unsigned currentUmask() {
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

TestFifo::TestFifo(const std::string& at, bool reading) : path(at) {
  if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path);
  if (reading) reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

TestFifo::~TestFifo() {
  if (reader >= 0) close(reader);
}

void TestFifo::fill() const {
  int w = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (w < 0) throw std::runtime_error("open " + path);
  // Blocks first, then single bytes, so that not even one byte fits afterwards.
  const std::string block(4096, '#');
  while (write(w, block.data(), block.size()) > 0) {
  }
  while (write(w, "#", 1) > 0) {
  }
  close(w);
}

std::string TestFifo::drain() const {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(reader, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

void makeExecutable(const std::string& path, const std::string& script) {
  writeFile(path, script);
  chmod(path.c_str(), 0755);
}

namespace {

void applyEnv(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnv::ScopedEnv(const EnvChanges& changes) {
  for (const auto& [name, value] : changes) set(name, value);
}

ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) applyEnv(it->first, it->second);
}

void ScopedEnv::set(const std::string& name, const std::optional<std::string>& value) {
  const char* old = std::getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  applyEnv(name, value);
}

std::string percentEncode(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string bridgeExe() {
  return CORVALITH_BRIDGE_EXE;
}

std::vector<std::string> buildEnv(const EnvChanges& changes) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    if (eq == std::string::npos) continue;
    env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [key, value] : changes) {
    if (value) {
      env[key] = *value;
    } else {
      env.erase(key);
    }
  }
  std::vector<std::string> out;
  for (const auto& [key, value] : env) out.push_back(key + "=" + value);
  return out;
}

RunResult runBridge(const std::vector<std::string>& args, const RunOptions& options) {
  std::string exe = options.exe.empty() ? bridgeExe() : options.exe;
  std::vector<std::string> envStrings = buildEnv(options.env);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{exe};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // Output goes to files rather than pipes so that no reader can stall the child.
  TempDir io;
  std::string inPath = io / "in", outPath = io / "out", errPath = io / "err";
  writeFile(inPath, options.input);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string cwd = options.cwd;
  std::string oldCwd;
  if (!cwd.empty()) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) oldCwd = buf;
    if (chdir(cwd.c_str()) != 0) throw std::runtime_error("chdir " + cwd);
  }
  pid_t pid;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
  if (!oldCwd.empty() && chdir(oldCwd.c_str()) != 0) throw std::runtime_error("chdir back");
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error(std::string("spawn failed: ") + std::strerror(rc));
  int status = 0;
  RunResult result;
  if (options.deadlineMs > 0) {
    // Polled in short steps: portable, and a fraction of any deadline worth setting.
    const struct timespec step = {0, 10 * 1000 * 1000};
    pid_t r = 0;
    for (int waited = 0; r == 0 && waited < options.deadlineMs; waited += 10) {
      while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      if (r == 0) nanosleep(&step, nullptr);
    }
    if (r == 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
    }
  }
  if (options.deadlineMs <= 0 || result.timedOut) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

std::vector<std::string> logMessages(const std::string& logPath) {
  std::vector<std::string> out;
  std::istringstream in(readFile(logPath));
  std::string line;
  auto digits = [&](size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) {
      if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
    }
    return true;
  };
  while (std::getline(in, line)) {
    bool ok = line.size() >= 20 && digits(0, 4) && line[4] == '/' && digits(5, 2) &&
              line[7] == '/' && digits(8, 2) && line[10] == ' ' && digits(11, 2) &&
              line[13] == ':' && digits(14, 2) && line[16] == ':' && digits(17, 2) &&
              line[19] == ' ';
    out.push_back(ok ? line.substr(20) : "BAD: " + line);
  }
  return out;
}

std::string defaultLogPath(const std::string& home) {
  return home + "/Library/Application Support/corvalith-bridge/bridge.log";
}
