// Listener mode where it reads standard input: the built executable started
// with no argument, fed links on standard input, against a download server on
// 127.0.0.1 and a fake `open` on PATH. Built for the posix platform only, whose
// listener is src/platform/linux/listener_linux.cc and whose opener is `open`;
// macOS's listener is the AppKit loop, which never reads standard input.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "file_paths.h"
#include "http_server.h"
#include "log.h"
#include "support.h"

namespace {

using Lines = std::vector<std::string>;

// When each request for a model came and when its answer began, in order.
class Timeline {
 public:
  void record(const std::string& event) {
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(event);
  }
  Lines events() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }

 private:
  std::mutex mu_;
  Lines events_;
};

std::string modelBody(const std::string& path) {
  return "solid " + path + "\nendsolid\n";
}

// Serves path with a body naming it, delayMs after the request came, on a
// connection closed after the answer; the timeline gets both moments.
void serveModel(TestHttpServer& server, const std::string& path, int delayMs, Timeline& timeline) {
  server.route(path, [path, delayMs, &timeline](const RecordedRequest&) {
    timeline.record("start " + path);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // Recorded before the answer goes out, so that the client cannot have
    // the whole answer (and go on to its next request) before the record.
    timeline.record("end " + path);
    ScriptedResponse response;
    response.headers = {"Content-Type: model/stl", "Connection: close"};
    response.body = modelBody(path);
    response.close = true;
    return response;
  });
}

// The built executable started with no argument; its standard input is a pipe
// the test writes links to. Ended by the test, or by the destructor.
class RunningListener {
 public:
  RunningListener(const EnvChanges& changes, const std::string& outDir) {
    std::vector<std::string> envStrings = buildEnv(changes);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = bridgeExe();
    char* argv[] = {exe.data(), nullptr};

    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    // Neither end may reach the child but as its standard input.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    in_ = fds[1];
    std::string out = outDir + "/stdout", err = outDir + "/stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int rc = posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[0]);
    if (rc != 0) throw std::runtime_error(std::string("spawn: ") + std::strerror(rc));
  }
  ~RunningListener() {
    closeInput();
    end();
  }
  void send(const std::string& text) {
    for (size_t off = 0; off < text.size();) {
      ssize_t n = write(in_, text.data() + off, text.size() - off);
      if (n <= 0) return;
      off += n;
    }
  }
  void closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  bool running() {
    if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  // SIGTERM, then the exit status as runBridge gives it (128 + signal).
  int end() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  int in_ = -1;
};

// Polls until done holds or ten seconds have passed.
bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(ListenerEndToEnd, LinksOnStandardInputAreHandledInOrderUntilTheProcessIsEnded) {
  TempDir home;
  Timeline timeline;
  TestHttpServer server;
  serveModel(server, "/first.stl", 300, timeline);
  serveModel(server, "/second.stl", 0, timeline);
  const std::string settings = home / "Library/Application Support/corvalith-bridge";
  ASSERT_EQ(mkdirAll(settings, 0755), std::nullopt);
  ASSERT_EQ(mkdirAll(home / "bin", 0755), std::nullopt);
  writeFile(settings + "/config.json", R"({"download_dir": ")" + home / "models" + R"("})");
  makeExecutable(home / "bin/open", "#!/bin/sh\necho \"$1\" >> \"$HOME/opened\"\n");

  RunningListener bridge({{"HOME", home.path},
                          {"PATH", home.path + "/bin"},
                          {"NO_PROXY", "*"},
                          {"no_proxy", "*"},
                          {"http_proxy", std::nullopt},
                          {"HTTP_PROXY", std::nullopt},
                          {"all_proxy", std::nullopt},
                          {"ALL_PROXY", std::nullopt}},
                         home.path);
  const std::string log = defaultLogPath(home.path);
  const std::string first = server.url("/first.stl"), second = server.url("/second.stl");

  bridge.send("https://open?url=" + percentEncode(first) + "\n");
  ASSERT_TRUE(waitFor([&] { return !logMessages(log).empty(); })) << readFile(home / "stderr");
  // The settings were read at start; an edit now reaches no later link.
  writeFile(settings + "/config.json", R"({"download_dir": ")" + home / "elsewhere" +
                                           R"(", "log_file": ")" + home / "other.log" + R"("})");
  bridge.send("corvalith://open?url=" + percentEncode(first) + "\n");
  bridge.send("corvalith://open\n");
  bridge.send("corvalith://open?url=" + percentEncode(second) + "\n");
  bridge.closeInput();

  const Lines want{
      "error: unexpected scheme: https",
      "open request slicer= url=" + first + " filename=first.stl",
      "saved " + home / "models/first.stl",
      "error: missing url parameter",
      "open request slicer= url=" + second + " filename=second.stl",
      "saved " + home / "models/second.stl",
  };
  ASSERT_TRUE(waitFor([&] { return logMessages(log).size() >= want.size(); }))
      << readFile(home / "stderr");
  ASSERT_TRUE(waitFor([&] { return readLines(home / "opened").size() >= 2; }));
  EXPECT_EQ(logMessages(log), want);
  // Started programs are never waited for, so the two fake opens may finish
  // in either order; the order of the requests shows in the log and the server.
  Lines opened = readLines(home / "opened");
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (Lines{home / "models/first.stl", home / "models/second.stl"}));
  EXPECT_EQ(readFile(home / "models/first.stl"), modelBody("/first.stl"));
  EXPECT_EQ(readFile(home / "models/second.stl"), modelBody("/second.stl"));
  struct stat st;
  EXPECT_NE(stat((home / "elsewhere").c_str(), &st), 0);
  EXPECT_NE(stat((home / "other.log").c_str(), &st), 0);
  // One link at a time: the second download began after the first had ended.
  EXPECT_TRUE(waitFor([&] { return timeline.events().size() >= 4; }));
  EXPECT_EQ(timeline.events(),
            (Lines{"start /first.stl", "end /first.stl", "start /second.stl", "end /second.stl"}));

  // Input has ended, yet the listener waits to be ended, as the real loop does.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(bridge.running());
  EXPECT_EQ(bridge.end(), 128 + SIGTERM);
  EXPECT_EQ(readFile(home / "stdout"), "");
}

// A server that sends unasked bytes on its kept-alive connection after its
// answer: in listener mode the next link's file must hold that link's own
// answer, never the pushed bytes.
TEST(ListenerEndToEnd, BytesPushedOnAnIdleConnectionNeverBecomeTheNextFile) {
  TempDir home;
  TestHttpServer server;
  ScriptedResponse first;
  first.body = "the first model";
  first.push = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nforged";
  first.pushMs = 100;
  server.route("/first.stl", first);
  ScriptedResponse second;
  second.body = "the second model";
  server.route("/second.stl", second);
  ASSERT_EQ(mkdirAll(home / "bin", 0755), std::nullopt);
  makeExecutable(home / "bin/open", "#!/bin/sh\necho \"$1\" >> \"$HOME/opened\"\n");
  RunningListener bridge({{"HOME", home.path},
                          {"PATH", home.path + "/bin"},
                          {"http_proxy", std::nullopt},
                          {"HTTP_PROXY", std::nullopt},
                          {"all_proxy", std::nullopt},
                          {"ALL_PROXY", std::nullopt}},
                         home.path);
  const std::string downloads = home / "Library/Caches/corvalith-bridge";
  // A file is handed to `open` only once its download has ended.
  auto opened = [&](size_t n) { return readLines(home / "opened").size() >= n; };

  bridge.send("corvalith://open?url=" + percentEncode(server.url("/first.stl")) + "\n");
  ASSERT_TRUE(waitFor([&] { return opened(1) && server.pushes() == 1; }))
      << readFile(home / "stderr");
  bridge.send("corvalith://open?url=" + percentEncode(server.url("/second.stl")) + "\n");
  ASSERT_TRUE(waitFor([&] { return opened(2); })) << readFile(home / "stderr");
  EXPECT_EQ(readLines(home / "opened"),
            (Lines{downloads + "/first.stl", downloads + "/second.stl"}));
  EXPECT_EQ(readFile(downloads + "/first.stl"), "the first model");
  EXPECT_EQ(readFile(downloads + "/second.stl"), "the second model");
  EXPECT_EQ(server.connections(), 2);
  EXPECT_EQ(logMessages(defaultLogPath(home.path)),
            (Lines{"open request slicer= url=" + server.url("/first.stl") + " filename=first.stl",
                   "saved " + downloads + "/first.stl",
                   "open request slicer= url=" + server.url("/second.stl") + " filename=second.stl",
                   "saved " + downloads + "/second.stl"}));
}

}  // namespace
