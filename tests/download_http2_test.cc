// The download over HTTP/2, against nghttpd on 127.0.0.1 where the machine has
// it: the protocol is chosen in the TLS handshake, and status texts, which
// HTTP/2 carries without reason phrase, come from the table of standard ones.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "download_fetch.h"
#include "http_server.h"
#include "loopback.h"
#include "support.h"
#include "unique_fd.h"

extern char** environ;

namespace {

// A port that was free a moment ago, for a server that binds its own.
int freePort() {
  return listenOnLoopback(1).port;
}

bool accepting(int port) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in addr = loopbackAddress(port);
  return connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

// nghttpd serving a folder, stopped with the test.
struct Http2Server {
  pid_t pid = -1;
  int port = 0;
  ~Http2Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace

TEST(DownloadHttp2, StatusTextsComeFromTheTable) {
  std::string nghttpd;
  for (const char* p : {"/usr/sbin/nghttpd", "/usr/bin/nghttpd", "/usr/local/bin/nghttpd",
                        "/opt/homebrew/bin/nghttpd"}) {
    if (access(p, X_OK) == 0) nghttpd = p;
  }
  if (nghttpd.empty()) GTEST_SKIP() << "no nghttpd on this machine";

  TempDir dir;
  std::filesystem::create_directories(dir / "htdocs/models");
  writeFile(dir / "htdocs/models/cube.stl", "solid cube\nendsolid cube\n");
  TestPki pki = writeTestPki(dir.path);

  Http2Server server;
  server.port = freePort();
  std::string port = std::to_string(server.port);
  std::vector<std::string> args = {nghttpd,        "-a", "127.0.0.1", "-d",
                                   dir / "htdocs", port, pki.keyFile, pki.certFile};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ASSERT_EQ(posix_spawn(&server.pid, nghttpd.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  for (int i = 0; i < 100 && !accepting(server.port); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(accepting(server.port)) << "nghttpd did not start";

  DownloadOptions trusting;
  trusting.CABundle = pki.caFile;
  std::string base = "https://127.0.0.1:" + port;
  struct Case {
    std::string path;
    std::string error;  // "ok" for a stored file
  } cases[] = {
      {"/models/cube.stl", "ok"},
      {"/models/missing.stl?token=t", "download failed: 404 Not Found"},
  };
  for (const auto& c : cases) {
    TempDir out;
    Status err = downloadText(base + c.path, {out.path, "m.stl"}, trusting).error;
    EXPECT_EQ(err ? err->message : "ok", c.error) << c.path;
    if (c.error == "ok") {
      EXPECT_EQ(readFile(out / "m.stl"), "solid cube\nendsolid cube\n");
    } else {
      struct stat st;
      EXPECT_NE(lstat((out / "m.stl").c_str(), &st), 0);
    }
  }
}
