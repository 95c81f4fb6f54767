// Desktop notifications: the texts of the gdbus calls, and the calls the
// feedback makes, to a fake gdbus on a PATH of the test's own that records its
// arguments and answers as a server would, fails, or never answers.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "feedback.h"
#include "platform/freedesktop/feedback_args_freedesktop.h"
#include "platform_feedback.h"
#include "probe_record.h"
#include "support.h"

namespace {

using Args = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(FeedbackArgs, GVariantString) {
  struct Case {
    std::string text;
    const char* want;
  } cases[] = {
      {"", "''"},
      {"cube.stl", "'cube.stl'"},
      {"it's", R"('it\'s')"},
      {"say \"hi\"", R"('say \"hi\"')"},
      {R"(C:\models\a.stl)", R"('C:\\models\\a.stl')"},
      {"\\'", R"('\\\'')"},
      {"a\nb\tc\rd", R"('a\nb\tc\rd')"},
      {"\a\b\f\v", R"('\a\b\f\v')"},
      {"\x01\x1f\x7f", R"('\u0001\u001f\u007f')"},
      {std::string("a\0b", 3), R"('a\ufffdb')"},
      // Other characters stay as they are, in UTF-8.
      {"Téléchargé · 模型 🧊", "'Téléchargé · 模型 🧊'"},
      {"%s %d @as $x {}", "'%s %d @as $x {}'"},
      // A byte that is not UTF-8 cannot reach a D-Bus string.
      {"bad\xff\xc3", "'bad\xef\xbf\xbd\xef\xbf\xbd'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gvariantString(c.text), c.want) << c.text;
  }
}

TEST(FeedbackArgs, MarkupEscape) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"plain text", "plain text"},
      {"a & b", "a &amp; b"},
      {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
      {"&amp;", "&amp;amp;"},
      {"\"quoted\" 'x'", "\"quoted\" 'x'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markupEscape(c.text), c.want) << c.text;
  }
}

const Args kNotify = {"call",          "--session",
                      "--timeout",     "2",
                      "--dest",        "org.freedesktop.Notifications",
                      "--object-path", "/org/freedesktop/Notifications",
                      "--method",      "org.freedesktop.Notifications.Notify"};

Args withArgs(Args head, const Args& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(FeedbackArgs, Calls) {
  struct Case {
    const char* name;
    Notification n;
    Args want;  // after the method
  } cases[] = {
      {"new, with a percentage",
       {0, "Downloading cube.stl", "1.2 MB of 3.0 MB", 40},
       {"'Corvalith Bridge'", "uint32 0", "'corvalith-bridge'", "'Downloading cube.stl'",
        "'1.2 MB of 3.0 MB'", "@as []", "{'value': <int32 40>}", "int32 -1"}},
      {"in place of another, no length known",
       {4294967295u, "Downloading a", "3 bytes", std::nullopt},
       {"'Corvalith Bridge'", "uint32 4294967295", "'corvalith-bridge'", "'Downloading a'",
        "'3 bytes'", "@as []", "@a{sv} {}", "int32 -1"}},
      // The body is markup-escaped, then quoted; the summary only quoted.
      {"texts that need both escapes",
       {0, "Could not open <it's>.stl", "a <b> & 'c'\nLog: /l", 0},
       {"'Corvalith Bridge'", "uint32 0", "'corvalith-bridge'", R"('Could not open <it\'s>.stl')",
        R"('a &lt;b&gt; &amp; \'c\'\nLog: /l')", "@as []", "{'value': <int32 0>}", "int32 -1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(notifyCallArgs(c.n), withArgs(kNotify, c.want)) << c.name;
  }
  Args close = kNotify;
  close.back() = "org.freedesktop.Notifications.CloseNotification";
  EXPECT_EQ(closeCallArgs(7), withArgs(close, {"uint32 7"}));
}

TEST(FeedbackArgs, ParseNotifyReply) {
  struct Case {
    const char* reply;
    std::optional<uint32_t> want;
  } cases[] = {
      {"(uint32 7,)\n", 7},
      {"(uint32 7,)", 7},
      {"(uint32 4294967295,)\n", 4294967295u},
      {"(uint32 0,)\n", std::nullopt},
      {"(uint32 4294967296,)\n", std::nullopt},
      {"(uint32 -1,)\n", std::nullopt},
      {"(uint32 +7,)\n", std::nullopt},
      {"(uint32 7)\n", std::nullopt},
      {"(uint32 ,)\n", std::nullopt},
      {"(int32 7,)\n", std::nullopt},
      {"(uint32 7,)\n(uint32 8,)\n", std::nullopt},
      {"()\n", std::nullopt},
      {"", std::nullopt},
      {"Error: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseNotifyReply(c.reply), c.want) << c.reply;
  }
}

// A PATH holding only a fake gdbus, whose calls are recorded one a line in
// `calls`, each argument followed by \037. A session bus address is set (the
// fake needs none).
struct FakeBus {
  TempDir dir;
  std::string calls = dir / "calls";
  ScopedEnv env;

  // reply: the shell commands that answer a Notify after it is recorded.
  explicit FakeBus(const std::string& reply) {
    std::string bin = dir / "bin";
    mkdir(bin.c_str(), 0755);
    makeExecutable(bin + "/gdbus",
                   "#!/bin/sh\n"
                   "line=$(printf '%s\\037' \"$@\")\n"
                   "printf '%s\\n' \"$line\" >>'" +
                       calls +
                       "'\n"
                       "case \"$*\" in *CloseNotification*) echo '()'; exit 0;; "
                       "esac\n" +
                       reply + "\n");
    env.set("PATH", bin);
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus"));
  }

  std::vector<Args> recorded() const {
    std::vector<Args> out;
    if (!present(calls)) return out;
    for (const std::string& line : readLines(calls)) {
      Args args;
      size_t start = 0;
      for (size_t end; (end = line.find('\037', start)) != std::string::npos; start = end + 1) {
        args.push_back(line.substr(start, end - start));
      }
      out.push_back(args);
    }
    return out;
  }

  // The calls once there are at least n, or after waitMs.
  std::vector<Args> recordedAtLeast(size_t n, int waitMs = 5000) const {
    auto end = Clock::now() + milliseconds(waitMs);
    std::vector<Args> got = recorded();
    while (got.size() < n && Clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(10));
      got = recorded();
    }
    return got;
  }
};

const std::string kAnswer = "echo '(uint32 7,)'";

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A child's state without collecting it: 'R' running, 'Z' ended and not yet
// reaped, '\0' reaped or no child of ours.
char childState(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return '\0';
  return info.si_pid == pid ? 'Z' : 'R';
}

// The progress notification against servers that answer, fail, or never
// answer: the first figures make one Notify, later ones replace it once its id
// is known, and ProgressDone closes it; a call that fails or takes too long
// stops this download's notifications; none of it holds the download up.
TEST(FreedesktopFeedback, ProgressNotification) {
  struct Case {
    const char* name;
    std::string reply;
    bool answers;  // the server gives the id 7
    bool hangs;    // the call never returns
  } cases[] = {
      {"server answers", kAnswer, true, false},
      {"call fails", "echo 'Error: no server' >&2; exit 1", false, false},
      {"call never returns", "echo $$ >\"${0%/bin/gdbus}/pid\"; exec /bin/sleep 30", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBus fake(c.reply);
    Feedback fb = platformFeedback();
    ASSERT_TRUE(fb.Progress && fb.ProgressDone && fb.Failure);

    DownloadProgress p{"cube.stl", 1200000, 3000000};
    auto first = Clock::now();
    double slowest = 0;
    for (int i = 0; i < 40; ++i) {
      auto t = Clock::now();
      fb.Progress(p);
      slowest = std::max(slowest, secondsSince(t));
      p.Received += 1000;
      std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_LT(slowest, 0.2);
    std::vector<Args> calls = fake.recordedAtLeast(1);
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0], notifyCallArgs({0, "Downloading cube.stl", "1.2 MB of 3.0 MB", 40}));
    if (c.answers) {
      ASSERT_GE(calls.size(), 2u);
      for (size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i][11], "uint32 7") << i;
    } else {
      EXPECT_EQ(calls.size(), 1u);
    }

    auto done = Clock::now();
    fb.ProgressDone();
    double waited = secondsSince(done);
    if (c.hangs) {
      // Waited for the reply up to the call's 2 s, then ended it.
      EXPECT_GT(secondsSince(first), 1.9);
      EXPECT_LT(secondsSince(first), 2.5);
      pid_t pid = std::stoi(readFile(fake.dir / "pid"));
      for (int i = 0; i < 100 && childState(pid) == 'R'; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
      }
      EXPECT_EQ(childState(pid), 'Z');
    } else {
      EXPECT_LT(waited, 0.5);
    }
    size_t before = calls.size();
    calls = fake.recordedAtLeast(before + (c.answers ? 1 : 0), c.answers ? 5000 : 300);
    if (c.answers) {
      ASSERT_EQ(calls.size(), before + 1);
      EXPECT_EQ(calls.back(), closeCallArgs(7));
    } else {
      EXPECT_EQ(calls.size(), before);
    }
    if (c.hangs) continue;

    // The next download starts afresh, whatever the last one met.
    fb.Progress(DownloadProgress{"b.3mf", 5, std::nullopt});
    calls = fake.recordedAtLeast(before + (c.answers ? 2 : 1));
    ASSERT_EQ(calls.size(), before + (c.answers ? 2 : 1));
    EXPECT_EQ(calls.back(), notifyCallArgs({0, "Downloading b.3mf", "5 bytes", std::nullopt}));
    fb.ProgressDone();
    if (c.answers) {
      EXPECT_EQ(fake.recordedAtLeast(before + 3).back(), closeCallArgs(7));
    }
  }
}

// A socket at path, as a bus listens on; closed with the value.
struct UnixSocket {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  explicit UnixSocket(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof addr.sun_path);
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
  }
  ~UnixSocket() { close(fd); }
};

// Without a session bus to reach, nothing starts: no gdbus, and no bus of
// GLib's own through dbus-launch. The failure is one Notify of its texts.
TEST(FreedesktopFeedback, OnlyWithASessionBus) {
  struct Case {
    const char* name;
    std::optional<std::string> address;
    const char* runtimeBus;  // what XDG_RUNTIME_DIR/bus is: "socket", "file", or nullptr: no folder
    bool shown;
  } cases[] = {
      {"bus address", "unix:path=/nowhere", nullptr, true},
      {"the runtime folder's bus", std::nullopt, "socket", true},
      {"a file in its place", std::nullopt, "file", false},
      {"no runtime folder", std::nullopt, nullptr, false},
      {"an empty address", "", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBus fake(kAnswer);
    std::string runtime = fake.dir / "run";
    mkdir(runtime.c_str(), 0700);
    std::optional<UnixSocket> sock;
    if (c.runtimeBus && std::string(c.runtimeBus) == "socket") sock.emplace(runtime + "/bus");
    if (c.runtimeBus && std::string(c.runtimeBus) == "file") writeFile(runtime + "/bus", "");
    fake.env.set("DBUS_SESSION_BUS_ADDRESS", c.address);
    fake.env.set("XDG_RUNTIME_DIR", c.runtimeBus ? std::optional(runtime) : std::nullopt);

    Feedback fb = platformFeedback();
    FailureNotice f{"cube.stl", "download: 404 <Not Found> & more", "", "/home/a/bridge.log"};
    fb.Failure(f);
    fb.Progress(DownloadProgress{"cube.stl", 10, 100});
    fb.ProgressDone();
    std::vector<Args> calls = fake.recordedAtLeast(c.shown ? 3 : 1, c.shown ? 5000 : 300);
    if (!c.shown) {
      EXPECT_EQ(calls.size(), 0u);
      continue;
    }
    ASSERT_EQ(calls.size(), 3u);
    // The failure and the progress are sent without waiting for each other.
    Args failure =
        notifyCallArgs({0, "Could not open cube.stl",
                        "download: 404 <Not Found> & more\nLog: /home/a/bridge.log", std::nullopt});
    EXPECT_TRUE(calls[0] == failure || calls[1] == failure);
    EXPECT_EQ(calls[2], closeCallArgs(7));
  }
}

// What a gdbus child gets of this process: /dev/null on its streams but the
// standard output whose reply is read, no other descriptor, the default
// signal handling, no blocked signal.
TEST(FreedesktopFeedback, ChildStartsClean) {
  TempDir dir;
  std::string bin = dir / "bin", rec = dir / "rec";
  mkdir(bin.c_str(), 0755);
  mkdir(rec.c_str(), 0755);
  ASSERT_EQ(symlink(CORVALITH_LAUNCH_PROBE, (bin + "/gdbus").c_str()), 0);
  ScopedEnv env({{"PATH", bin},
                 {"CORVALITH_PROBE_DIR", rec},
                 {"CORVALITH_PROBE_HOLD", std::nullopt},
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere"}});
  int leaked = open((dir / "leak").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(leaked, 3);
  struct sigaction ignore {
  }, oldPipe;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);
  sigset_t usr1, oldMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &oldMask);

  struct Case {
    const char* name;
    std::function<void(Feedback&)> call;
    const char* stdoutFd;
  } cases[] = {
      {"failure",
       [](Feedback& fb) {
         fb.Failure(FailureNotice{"a", "e", "", ""});
       },
       "1 null w"},
      {"progress",
       [](Feedback& fb) {
         fb.Progress(DownloadProgress{"a", 1, std::nullopt});
       },
       "1 other w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feedback fb = platformFeedback();
    c.call(fb);
    ProbeRecord r = waitProbeRecord(rec + "/gdbus.rec");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.argv0, "gdbus");
    EXPECT_EQ(r.fds, (Args{"0 null r", c.stdoutFd, "2 null w"}));
    EXPECT_EQ(r.ignored, Args{});
    EXPECT_EQ(r.blocked, Args{});
    fb.ProgressDone();
    unlink((rec + "/gdbus.rec").c_str());
  }

  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  close(leaked);
}

}  // namespace
