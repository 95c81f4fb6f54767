// Broken environments and hostile links through the built executable: every
// failing way of an open request keeps its secrets out of the log, and faults
// of the disk, the folders and the server end with their error and lose
// nothing that was already stored. No log path, folder depth, settings text or
// link can hang or crash the program, or add a log line of its own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "support.h"
#include "text.h"

namespace {

const char kToken[] = "s3cr3t-t0ken";
const char kPassword[] = "pa55-w0rd";

// Runs the program under a file size limit of bytes, set with setrlimit in a
// forked child, with no shell between: shells count `ulimit -f` in blocks of
// different sizes (dash 512 bytes, bash 1 KiB). Gives the exit status, or
// 128 + signal. Everything the child touches after fork is prepared before it.
int runWithFileSizeLimit(rlim_t bytes, const std::vector<std::string>& args,
                         const RunOptions& options) {
  std::vector<std::string> envStrings = buildEnv(options.env);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = args;
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const struct rlimit limit = {bytes, bytes};
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 ||
        setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A HOME with a fake `open` on PATH and no proxy in the environment.
struct Home {
  TempDir dir;
  Home() {
    std::filesystem::create_directories(dir / "bin");
    makeExecutable(dir / "bin/open", "#!/bin/sh\nexit 0\n");
  }
  std::string downloads() const { return dir / "Library/Caches/corvalith-bridge"; }
  std::string settings() const { return dir / "Library/Application Support/corvalith-bridge"; }
  void writeConfig(const std::string& json) const {
    std::filesystem::create_directories(settings());
    writeFile(settings() + "/config.json", json);
  }
  RunOptions options(EnvChanges extra = {}) const {
    RunOptions o;
    o.env = {{"HOME", dir.path}, {"PATH", dir / "bin"}};
    for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY",
                             "no_proxy", "ALL_PROXY", "all_proxy"}) {
      o.env[name] = std::nullopt;
    }
    for (auto& [k, v] : extra) o.env[k] = v;
    return o;
  }
  RunResult run(const std::string& link, EnvChanges extra = {}) const {
    return runBridge({link}, options(std::move(extra)));
  }
  std::vector<std::string> log() const { return logMessages(defaultLogPath(dir.path)); }
};

std::string linkTo(const std::string& url, const std::string& extra = "") {
  return "corvalith://open?url=" + percentEncode(url) + extra;
}

// "http://maker:PASSWORD@127.0.0.1:PORT" + path + "?token=TOKEN"
std::string secretURL(const std::string& hostPort, const std::string& path) {
  return std::string("http://maker:") + kPassword + "@" + hostPort + path + "?a=1&token=" + kToken;
}

}  // namespace

TEST(Faults, NoFailingPathLeaksTheTokenOrThePassword) {
  TestHttpServer server;
  const std::string local = "127.0.0.1:" + std::to_string(server.port());
  server.route("/missing.stl", ScriptedResponse{.status = "404 Not Found"});
  server.route("/to-ftp", redirectTo(302, std::string("ftp://u:") + kPassword +
                                              "@127.0.0.1/m.stl?token=" + kToken));
  server.route("/to-closed", redirectTo(307, secretURL("127.0.0.1:1", "/m.stl")));
  server.route("/loop", redirectTo(302, secretURL(local, "/loop")));
  server.route("/reset.stl",
               ScriptedResponse{.body = std::string(1 << 16, 'x'), .cutAfter = 100, .reset = true});
  server.route("/bad.gz", ScriptedResponse{.headers = {"Content-Encoding: gzip"}, .body = "junk"});
  server.route("/cube.stl", ScriptedResponse{.body = "solid cube\n"});

  struct Case {
    const char* name;
    std::string link;
    EnvChanges env;
    std::string error;  // the start of the last log line
  } cases[] = {
      {"link that does not parse",
       std::string("corvalith://op en?url=x&token=") + kToken + "&p=" + kPassword,
       {},
       "error: parse url: parse \"REDACTED\": "},
      {"wrong scheme",
       std::string("https://u:") + kPassword + "@open?token=" + kToken,
       {},
       "error: unexpected scheme: https"},
      {"not http",
       linkTo(std::string("ftp://u:") + kPassword + "@127.0.0.1/m?token=" + kToken),
       {},
       "error: unsupported url: ftp://u:REDACTED@127.0.0.1/m?token=REDACTED"},
      {"download URL that does not parse",
       linkTo(secretURL("bad host", "/m.stl")),
       {},
       "error: request: parse \"REDACTED\": "},
      {"connection refused",
       linkTo(secretURL("127.0.0.1:1", "/m.stl")),
       {},
       "error: download: Get \"http://maker:REDACTED@127.0.0.1:1/m.stl?a=1&token=REDACTED\": "},
      {"error status",
       linkTo(secretURL(local, "/missing.stl")),
       {},
       "error: download failed: 404 Not Found"},
      {"redirect to another scheme", linkTo(secretURL(local, "/to-ftp")), {}, "error: download: "},
      {"redirect to a closed port",
       linkTo(secretURL(local, "/to-closed")),
       {},
       "error: download: Get \"http://maker:REDACTED@127.0.0.1:1/m.stl?a=1&token=REDACTED\": "},
      {"redirect loop", linkTo(secretURL(local, "/loop")), {}, "error: download: Get \""},
      {"reset mid-body", linkTo(secretURL(local, "/reset.stl")), {}, "error: save file: "},
      {"broken gzip", linkTo(secretURL(local, "/bad.gz")), {}, "error: save file: "},
      {"name too long",
       linkTo(secretURL(local, "/cube.stl"), "&filename=" + std::string(300, 'n')),
       {},
       "error: create file: "},
      {"slicer that cannot start",
       linkTo(secretURL(local, "/cube.stl"), "&slicer=broken"),
       {{"CORVALITH_SLICER_BROKEN", "/nonexistent/slicer"}},
       "error: fork/exec /nonexistent/slicer: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    RunResult r = home.run(c.link, c.env);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> log = home.log();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(hasPrefix(log.back(), c.error)) << log.back();
    const std::string everything = readFile(defaultLogPath(home.dir.path)) + r.out + r.err;
    EXPECT_EQ(everything.find(kToken), std::string::npos) << everything;
    EXPECT_EQ(everything.find(kPassword), std::string::npos) << everything;
  }
}

TEST(Faults, FileSizeLimitDuringTheBodyKeepsWhatWasWritten) {
  TestHttpServer server;
  server.route("/big.stl", ScriptedResponse{.body = std::string(256 * 1024, 'b')});
  Home home;
  const int status = runWithFileSizeLimit(16 * 1024, {bridgeExe(), linkTo(server.url("/big.stl"))},
                                          home.options());
  EXPECT_EQ(status, 0);
  std::vector<std::string> log = home.log();
  ASSERT_EQ(log.size(), 2u);
  const std::string target = home.downloads() + "/big.stl";
  EXPECT_TRUE(hasPrefix(log[1], "error: save file: ")) << log[1];
  EXPECT_NE(log[1].find("File too large"), std::string::npos) << log[1];
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0) << "the partial file stays";
  EXPECT_EQ(st.st_size, 16 * 1024);
  EXPECT_EQ(readFile(target), std::string(16 * 1024, 'b'));
}

// The body reaches the file in large writes; a limit that stops one of them,
// at the body's end or past the first, still fails the request, and every
// byte before the limit stays in the file.
TEST(Faults, FileSizeLimitOnAnyWriteOfTheBody) {
  struct Case {
    const char* name;
    size_t body;
    rlim_t limit;
  } cases[] = {
      {"the one write at the body's end", 100 * 1024, 40000},
      {"a write past the first", 1 << 20, 300000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body(c.body, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
    TestHttpServer server;
    server.route("/big.stl", ScriptedResponse{.body = body});
    Home home;
    EXPECT_EQ(runWithFileSizeLimit(c.limit, {bridgeExe(), linkTo(server.url("/big.stl"))},
                                   home.options()),
              0);
    std::vector<std::string> log = home.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(hasPrefix(log[1], "error: save file: write " + home.downloads() + "/big.stl: "))
        << log[1];
    EXPECT_NE(log[1].find("File too large"), std::string::npos) << log[1];
    EXPECT_TRUE(readFile(home.downloads() + "/big.stl") == body.substr(0, c.limit));
  }
}

TEST(Faults, FoldersInTheWay) {
  TestHttpServer server;
  server.route("/cube.stl", ScriptedResponse{.body = "solid cube\n"});
  const std::string link = linkTo(server.url("/cube.stl"));

  // The download folder replaced by a file: nothing is written anywhere.
  Home blocked;
  std::filesystem::create_directories(blocked.dir / "Library/Caches");
  writeFile(blocked.downloads(), "a file");
  blocked.run(link);
  EXPECT_EQ(blocked.log().back(),
            "error: create download dir: mkdir " + blocked.downloads() + ": Not a directory");
  EXPECT_EQ(readFile(blocked.downloads()), "a file");

  // A file where the log's folder should be: the lines go to standard error
  // and the request still completes.
  Home noLog;
  writeFile(noLog.dir / "logs", "a file");
  noLog.writeConfig(R"({"log_file": ")" + noLog.dir / "logs/bridge.log" + R"("})");
  RunResult r = noLog.run(link);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(" open request slicer= url=" + server.url("/cube.stl")), std::string::npos)
      << r.err;
  EXPECT_EQ(readFile(noLog.downloads() + "/cube.stl"), "solid cube\n");
  EXPECT_EQ(readFile(noLog.dir / "logs"), "a file");
}

TEST(Faults, WithoutHomeOrTmpdirEverythingGoesUnderTmp) {
  TestHttpServer server;
  server.route("/cube.stl", ScriptedResponse{.body = "solid cube\n"});
  // A name of this run's own, so that the shared folder's other files are left alone.
  TempDir unique;
  const std::string name = "faults-" + unique.path.substr(unique.path.rfind('/') + 1) + ".stl";
  Home home;
  RunOptions o = home.options({{"HOME", std::nullopt}, {"TMPDIR", std::nullopt}});
  RunResult r = runBridge({linkTo(server.url("/cube.stl"), "&filename=" + name)}, o);
  EXPECT_EQ(r.status, 0);
  const std::string stored = "/tmp/corvalith-bridge/" + name;
  EXPECT_EQ(readFile(stored), "solid cube\n");
  std::filesystem::remove(stored);
  EXPECT_NE(readFile("/tmp/corvalith-bridge/bridge.log").find("filename=" + name),
            std::string::npos);
}

// A hang here would be the test's hang too: every run has a deadline, and a
// run that reaches it fails the case.
TEST(Faults, ALogFifoNeverHoldsTheProgram) {
  TestHttpServer server;
  server.route("/cube.stl", ScriptedResponse{.body = "solid cube\n"});
  const std::string link = linkTo(server.url("/cube.stl"));
  const std::string line =
      "open request slicer= url=" + server.url("/cube.stl") + " filename=cube.stl";
  struct Case {
    const char* name;
    bool defaultPath;  // the FIFO at the default log path, else named by log_file
    bool reading, full;
    const char* where;  // where the line goes: "stderr", "fifo" or "lost"
  } cases[] = {
      {"log_file nobody reads", false, false, false, "stderr"},
      {"default log path nobody reads", true, false, false, "stderr"},
      {"a reader keeps it working", false, true, false, "fifo"},
      {"a reader that takes nothing more loses the line", false, true, true, "lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    std::filesystem::create_directories(home.settings());
    const std::string path = c.defaultPath ? defaultLogPath(home.dir.path) : home.dir / "log.fifo";
    if (!c.defaultPath) home.writeConfig(R"({"log_file": ")" + path + R"("})");
    TestFifo fifo(path, c.reading);
    if (c.full) fifo.fill();
    RunOptions o = home.options();
    o.deadlineMs = 20000;
    RunResult r = runBridge({link}, o);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(home.downloads() + "/cube.stl"), "solid cube\n");
    const std::string where = c.where;
    EXPECT_EQ(r.err.find(line) != std::string::npos, where == "stderr") << r.err;
    if (c.reading) {
      const std::string got = fifo.drain();
      EXPECT_EQ(got.find(line) != std::string::npos, where == "fifo") << got;
      if (c.full) {
        EXPECT_EQ(got.find_first_not_of('#'), std::string::npos) << "no part of a line";
      }
    }
  }
}

TEST(Faults, AVeryDeepHomeIsRefusedNotACrash) {
  TestHttpServer server;
  server.route("/cube.stl", ScriptedResponse{.body = "solid cube\n"});
  Home home;
  // 50,000 elements, 100 kB: the variable still fits one argument string.
  std::string deep = home.dir.path;
  for (int i = 0; i < 50000; ++i) deep += "/d";
  RunResult r = home.run(linkTo(server.url("/cube.stl")), {{"HOME", deep}});
  EXPECT_EQ(r.status, 0);
  // The log's folder cannot be made either, so its lines are on standard error.
  EXPECT_NE(r.err.find(" error: create download dir: mkdir " + deep +
                       "/Library/Caches/corvalith-bridge: File name too long\n"),
            std::string::npos)
      << r.err.substr(0, 200);
  EXPECT_FALSE(std::filesystem::exists(home.dir / "d")) << "no folder of the path is made";
}

// A NUL in a settings text is never cut: the step where the text meets the
// system fails as the system fails a name it refuses, and the log shows the NUL.
TEST(Faults, ANulInASettingsTextFailsItsStep) {
  TestHttpServer server;
  server.route("/cube.stl", ScriptedResponse{.body = "solid cube\n"});
  const std::string link = linkTo(server.url("/cube.stl"), "&slicer=mine");
  struct Case {
    const char* name;
    std::string config;  // HOME/ is replaced by the test's HOME
    std::string error;   // the last log line, HOME/ replaced likewise
    const char* absent;  // what the text before the NUL names, never made
  } cases[] = {
      {"command", R"({"slicers": {"mine": {"command": "HOME/bin/slicer\u0000-x"}}})",
       R"(error: fork/exec HOME/bin/slicer\x00-x: Invalid argument)", "ran"},
      {"argument",
       R"({"slicers": {"mine": {"command": "HOME/bin/slicer", "args": ["--mode=safe\u0000--evil"]}}})",
       "error: fork/exec HOME/bin/slicer: Invalid argument", "ran"},
      {"download_dir", R"({"download_dir": "HOME/dl\u0000x"})",
       R"(error: create download dir: mkdir HOME/dl\x00x: Invalid argument)", "dl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    makeExecutable(home.dir / "bin/slicer", "#!/bin/sh\ntouch '" + home.dir / "ran" + "'\n");
    auto expand = [&](std::string s) {
      for (size_t at = 0; (at = s.find("HOME/", at)) != std::string::npos;) {
        s.replace(at, 4, home.dir.path);
        at += home.dir.path.size();
      }
      return s;
    };
    home.writeConfig(expand(c.config));
    RunResult r = home.run(link);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> log = home.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), expand(c.error));
    EXPECT_FALSE(std::filesystem::exists(home.dir / c.absent));
  }

  // log_file: nothing is opened, and the lines go to standard error.
  Home home;
  home.writeConfig(R"({"log_file": ")" + home.dir / "log" + R"(\u0000x"})");
  RunResult r = home.run(linkTo(server.url("/cube.stl")));
  EXPECT_NE(r.err.find(" open request slicer= url="), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(home.dir / "log"));
}

// Outside text reaches the log only escaped: a line feed in a link cannot add
// an entry of its own.
TEST(Faults, ALinkCannotForgeALogLine) {
  TestHttpServer server;
  server.route("/cube.stl", ScriptedResponse{.body = "solid cube\n"});
  const std::string url = server.url("/cube.stl");
  struct Case {
    std::string link;
    std::string line;  // the one line logged
  } cases[] = {
      {linkTo(url, "&slicer=%0Aerror:%20forged"),
       "open request slicer=error: forged url=" + url + " filename=cube.stl"},
      {linkTo(url, "&slicer=orca%0Aerror:%20forged"),
       "open request slicer=orca\\nerror: forged url=" + url + " filename=cube.stl"},
      {linkTo(url, "&slicer=a%0D%0Aerror:%20forged%09%1B%7F"),
       "open request slicer=a\\r\\nerror: forged\\t\\x1b\\x7f url=" + url + " filename=cube.stl"},
      {"corvalith:///%0Aerror:%20forged", "error: unsupported action: \\nerror: forged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Home home;
    RunResult r = home.run(c.link);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> log = home.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], c.line);
    // What follows the line is the program's own: the stored file, nothing forged.
    for (size_t i = 1; i < log.size(); ++i) {
      EXPECT_TRUE(hasPrefix(log[i], "saved " + home.downloads() + "/")) << log[i];
    }
  }
}
