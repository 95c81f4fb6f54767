// Test helpers: temporary folders, whole-file reads and writes, and running the
// built corvalith-bridge with an environment of the test's own.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The system's temporary folder (TMPDIR, else /tmp) in clean form: no empty or
// "." parts and no trailing "/", as macOS's TMPDIR has, so that paths built on it
// read as the program, which cleans every path it prints, shows them.
std::string tempFolder();

// A fresh folder under the system's temporary folder, removed with its contents.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

std::string readFile(const std::string& path);
// The lines of a file, without their "\n" (a last line without one included).
std::vector<std::string> readLines(const std::string& path);
// Whether anything is at path, a dangling link included.
bool present(const std::string& path);
// The permission bits of what is at path (of a link itself, not its target),
// or 0 when nothing is there.
unsigned modeOf(const std::string& path);
// The process's file creation mask. umask reads it only by setting it, so it is
// set back at once.
unsigned currentUmask();

// A FIFO made at path, and while `reading` a read end held open by the test.
// Nothing here ever blocks.
struct TestFifo {
  TestFifo(const std::string& at, bool reading);
  ~TestFifo();
  TestFifo(const TestFifo&) = delete;
  TestFifo& operator=(const TestFifo&) = delete;
  // Writes until the pipe takes no more, as a reader that stopped reading leaves it.
  void fill() const;
  // All that the pipe holds now.
  std::string drain() const;
  std::string path;
  int reader = -1;
};
void writeFile(const std::string& path, const std::string& content);
void makeExecutable(const std::string& path, const std::string& script);

// Variables to set (a value) or to remove (nullopt), on top of the test's own.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// This process's environment with changes made, as "NAME=value" texts for a
// program that the test starts.
std::vector<std::string> buildEnv(const EnvChanges& changes);

// Sets this process's variables for the life of the value, then puts each
// back as it was, the latest change first.
class ScopedEnv {
 public:
  explicit ScopedEnv(const EnvChanges& changes = {});
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  bool timedOut = false;  // killed at RunOptions::deadlineMs
};

struct RunOptions {
  EnvChanges env;
  std::string cwd;     // empty: the test's own working folder
  std::string input;   // written to standard input, which is then closed
  std::string exe;     // empty: the built corvalith-bridge
  int deadlineMs = 0;  // above 0: killed (SIGKILL) if still running after this long
};

// Runs the program with args after argument zero and waits for it, up to the
// deadline if one is given, so that a test of a hang fails instead of hanging.
RunResult runBridge(const std::vector<std::string>& args, const RunOptions& options = {});

// Percent-encodes a query value the way a web page builds a link: every byte
// but A-Z a-z 0-9 - _ . ~ as %XX.
std::string percentEncode(std::string_view s);

// The path of the built executable.
std::string bridgeExe();

// The messages of a log file with their "YYYY/MM/DD HH:MM:SS " header checked
// and stripped; a line without a valid header is kept whole, prefixed "BAD: ".
std::vector<std::string> logMessages(const std::string& logPath);

// The log path under a test HOME when no log_file is set.
std::string defaultLogPath(const std::string& home);
