// End-to-end checks of one open request given on the command line: the link
// checks, the "open request" line, the settings and the log, through the built
// executable with a HOME of the test's own. Download URLs point at a closed
// port on 127.0.0.1, so nothing leaves the machine and no program is started.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "text.h"

namespace {

const char kUsage[] =
    "Usage:\n  corvalith-bridge --install\n  corvalith-bridge <corvalith://open?...>\n";
const std::string kModel = "http://127.0.0.1:1/models/part.stl";

struct Bridge {
  TempDir home;
  std::string log() const { return defaultLogPath(home.path); }
  std::string settings() const { return home / "Library/Application Support/corvalith-bridge"; }
  void writeConfig(const std::string& json) const {
    mkdir((home / "Library").c_str(), 0755);
    mkdir((home / "Library/Application Support").c_str(), 0755);
    mkdir(settings().c_str(), 0755);
    writeFile(settings() + "/config.json", json);
  }
  RunResult run(const std::vector<std::string>& args) const {
    RunOptions options;
    options.env = {{"HOME", home.path}, {"PATH", home.path + "/bin"}};
    return runBridge(args, options);
  }
  // The log's messages up to the download, which always fails here.
  std::vector<std::string> request(const std::string& link) const {
    RunResult r = run({link});
    EXPECT_EQ(r.status, 0) << link;
    EXPECT_EQ(r.out, "") << link;
    std::vector<std::string> lines = logMessages(log());
    std::vector<std::string> kept;
    for (const auto& l : lines) {
      if (l.rfind("error: download: ", 0) != 0) kept.push_back(l);
    }
    return kept;
  }
};

std::string opened(const std::string& slicer, const std::string& url, const std::string& name) {
  return "open request slicer=" + slicer + " url=" + url + " filename=" + name;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(Request, UsageAndCommandWords) {
  struct Case {
    std::vector<std::string> args;
    bool usage;
  } cases[] = {
      {{""}, true},           {{" \t "}, true},      {{"-h"}, true},
      {{"--help"}, true},     {{" --help\n"}, true}, {{"-h", "corvalith://open"}, true},
      {{"--Install"}, false}, {{"-install"}, false}, {{"help"}, false},
      {{"-help"}, false},     {{"--h"}, false},
  };
  for (const auto& c : cases) {
    Bridge b;
    RunResult r = b.run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    if (c.usage) {
      EXPECT_EQ(r.out, kUsage) << c.args[0];
      struct stat st;
      EXPECT_NE(stat(b.settings().c_str(), &st), 0) << "usage must not touch the log";
    } else {
      EXPECT_EQ(r.out, "") << c.args[0];
      EXPECT_EQ(logMessages(b.log()), Lines{"error: unexpected scheme: "}) << c.args[0];
    }
  }
}

TEST(Request, ActionIsTakenFromHostOrPath) {
  const std::string query = "?url=" + percentEncode(kModel);
  struct Case {
    std::string prefix, refused;  // refused: the action in the error, "" when accepted
  } cases[] = {
      {"corvalith://open", ""},     {"corvalith:open", ""},      {"corvalith:delete", ""},
      {"corvalith://", ""},         {"corvalith:///open", ""},   {"corvalith://open/any/path", ""},
      {"CORVALITH://open", ""},     {"corvalith:///a/b", "a/b"}, {"corvalith://open:80", "open:80"},
      {"corvalith://OPEN", "OPEN"},
  };
  for (const auto& c : cases) {
    Bridge b;
    Lines want = c.refused.empty() ? Lines{opened("", kModel, "part.stl")}
                                   : Lines{"error: unsupported action: " + c.refused};
    EXPECT_EQ(b.request(c.prefix + query), want) << c.prefix;
  }
}

TEST(Request, RefusedLinksLogOnlyTheirError) {
  struct Case {
    std::string link, error;
  } cases[] = {
      {"https://open?url=" + percentEncode(kModel), "unexpected scheme: https"},
      {"open?url=" + percentEncode(kModel), "unexpected scheme: "},
      {"corvalith://open", "missing url parameter"},
      {"corvalith://open?url=%20%09", "missing url parameter"},
      {"corvalith://open?url=&url=" + percentEncode(kModel), "missing url parameter"},
      {"corvalith://open?url=http://127.0.0.1:1/a;b.stl", "missing url parameter"},
      {"corvalith://open?url=%zz", "missing url parameter"},
      {"corvalith://open?url=" + percentEncode("HTTPS://127.0.0.1:1/x.stl"),
       "unsupported url: https://127.0.0.1:1/x.stl"},
      {"corvalith://open?url=" + percentEncode("ftp://127.0.0.1/x.stl?token=s3cret"),
       "unsupported url: ftp://127.0.0.1/x.stl?token=REDACTED"},
      {"corvalith://open?url=file:///etc/passwd", "unsupported url: file:///etc/passwd"},
      // The reason after the quoted link is the parser's own wording.
      {"corvalith://op en?url=x&token=s3cret", "parse url: parse \"REDACTED\": "},
      {"corvalith://open?url=x\x7f", "parse url: parse \"REDACTED\": "},
  };
  for (const auto& c : cases) {
    Bridge b;
    Lines got = b.request(c.link);
    ASSERT_EQ(got.size(), 1u) << c.link;
    if (hasSuffix(c.error, ": ") && c.error.rfind("parse url", 0) == 0) {
      EXPECT_EQ(got[0].rfind("error: " + c.error, 0), 0u) << got[0];
      EXPECT_GT(got[0].size(), c.error.size() + 7) << "a reason follows";
    } else {
      EXPECT_EQ(got[0], "error: " + c.error) << c.link;
    }
  }
}

TEST(Request, FileNameAndSlicerId) {
  struct Case {
    std::string params, url, slicer, name;
  } cases[] = {
      {"", kModel, "", "part.stl"},
      {"", "http://127.0.0.1:1/a/b/", "", "b"},
      {"", "http://127.0.0.1:1/a%20b.stl", "", "a b.stl"},
      {"", "http://127.0.0.1:1", "", "model"},
      {"", "http://127.0.0.1:1/", "", "model"},
      {"", "http://", "", "model"},
      {"&filename=%20%20", "http://127.0.0.1:1/x/y.3mf", "", "y.3mf"},
      {"&filename=" + percentEncode("?*"), kModel, "", "model"},
      {"&filename=" + percentEncode("../../etc/passwd"), kModel, "", "passwd"},
      {"&filename=" + percentEncode(" my:model?.stl "), kModel, "", "mymodel.stl"},
      {"&slicer=%20Other%20", kModel, "other", "part.stl"},
      {"&slicer=BambuStudio", kModel, "bambustudio", "part.stl"},
      {"&slicer=PrusaSlicer&slicer=cura", kModel, "prusaslicer", "part.stl"},
  };
  for (const auto& c : cases) {
    Bridge b;
    Lines got = b.request("corvalith://open?url=" + percentEncode(c.url) + c.params);
    ASSERT_FALSE(got.empty()) << c.url << c.params;
    EXPECT_EQ(got[0], opened(c.slicer, c.url, c.name)) << c.url << c.params;
  }
}

TEST(Request, DownloadURLIsRedactedInTheLog) {
  struct Case {
    std::string url, logged;
  } cases[] = {
      {kModel + "?v=2", kModel + "?v=2"},
      {kModel + "?b=1&token=abc&a=x%20y", kModel + "?a=x+y&b=1&token=REDACTED"},
      {kModel + "?token=", kModel + "?token=REDACTED"},
      {kModel + "?token=a&token=b", kModel + "?token=REDACTED"},
      {kModel + "?Token=visible", kModel + "?Token=visible"},
      {"http://maker:pa55@127.0.0.1:1/m.stl", "http://maker:REDACTED@127.0.0.1:1/m.stl"},
      {"http://bad host/m.stl?token=abc", "REDACTED"},
  };
  for (const auto& c : cases) {
    Bridge b;
    Lines got = b.request("corvalith://open?url=" + percentEncode(c.url));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].substr(0, got[0].find(" filename=")), "open request slicer= url=" + c.logged);
  }
}

TEST(Request, DownloadFolderComesFromSettingsAndMustBeCreatable) {
  Bridge b;
  writeFile(b.home / "blocker", "");
  b.writeConfig(R"({"download_dir": ")" + b.home / "blocker/models" + R"("})");
  EXPECT_EQ(b.request("corvalith://open?url=" + percentEncode(kModel)),
            (Lines{opened("", kModel, "part.stl"), "error: create download dir: mkdir " +
                                                       b.home / "blocker" + ": Not a directory"}));

  Bridge fresh;
  fresh.request("corvalith://open?url=" + percentEncode(kModel));
  struct stat st;
  ASSERT_EQ(stat((fresh.home / "Library/Caches/corvalith-bridge").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(Request, LogIsAppendedAndFallsBackToStandardError) {
  Bridge b;
  b.request("open?x");
  b.request("https://x");
  EXPECT_EQ(logMessages(b.log()),
            (Lines{"error: unexpected scheme: ", "error: unexpected scheme: https"}));
  struct stat st;
  ASSERT_EQ(stat(b.log().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // A log_file in folders that do not exist yet: they are made.
  Bridge nested;
  nested.writeConfig(R"({"LOG_FILE": ")" + nested.home / "logs/deep/b.log" + R"("})");
  nested.run({"https://x"});
  EXPECT_EQ(logMessages(nested.home / "logs/deep/b.log"), Lines{"error: unexpected scheme: https"});

  // A folder where the log file should be: the line goes to standard error.
  Bridge blocked;
  mkdir((blocked.home / "logdir").c_str(), 0755);
  blocked.writeConfig(R"({"log_file": ")" + blocked.home / "logdir" + R"("})");
  RunResult r = blocked.run({"https://x"});
  EXPECT_EQ(r.out, "");
  ASSERT_GE(r.err.size(), 20u);
  EXPECT_EQ(r.err.substr(20), "error: unexpected scheme: https\n");
}

namespace {

// Runs the program with standard error on a terminal of the test's own, and
// gives what the terminal received.
std::string onTerminal(const Bridge& b, const std::string& link) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
  const std::string slave = ptsname(master);
  std::vector<std::string> envStrings = buildEnv({{"HOME", b.home.path}, {"PATH", b.home / "bin"}});
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = bridgeExe(), arg = link;
  char* argv[] = {exe.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  std::string out;
  if (rc == 0) {
    waitpid(pid, nullptr, 0);
    // Everything written is in the terminal's buffer by now.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buf[4096];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  }
  close(master);
  return out;
}

}  // namespace

// On a terminal an error is shown there too, once: the log's own fallback to
// standard error is not doubled, and control bytes are escaped as in the log.
TEST(Request, AnErrorIsShownOnATerminalOnce) {
  Bridge b;
  EXPECT_EQ(onTerminal(b, "corvalith://open?x=%1B"), "error: missing url parameter\r\n");
  EXPECT_EQ(logMessages(b.log()), Lines{"error: missing url parameter"});
  EXPECT_EQ(onTerminal(b, "corvalith:///%1B%5B2J"), "error: unsupported action: \\x1b[2J\r\n");

  // No log file can be opened: the log's line is the one on the terminal.
  Bridge noLog;
  noLog.writeConfig(R"({"log_file": ")" + noLog.home / "file/bridge.log" + R"("})");
  writeFile(noLog.home / "file", "in the way");
  std::string shown = onTerminal(noLog, "corvalith://open");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
  EXPECT_NE(shown.find(" error: missing url parameter\r\n"), std::string::npos) << shown;
}
