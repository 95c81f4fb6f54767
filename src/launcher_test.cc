// Starting programs: argument lists for bundles and plain commands, PATH lookup
// and its error texts, what a started program inherits, and how a broker's end
// is told. The programs are copies of a recording probe or shell scripts on a
// PATH of the test's own; no real `open` runs.
#include "launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "fake_broker.h"
#include "probe_record.h"
#include "support.h"
#include "text.h"

namespace {

// Runs in its own folder so that relative PATH elements point into the sandbox.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir) {
    char buf[4096];
    old_ = getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~ScopedCwd() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

// A temporary folder with bin/ (the PATH) and rec/ (where probes write).
struct Sandbox {
  TempDir dir;
  std::string bin = dir / "bin";
  std::string rec = dir / "rec";
  ScopedEnv env;

  Sandbox() {
    mkdir(bin.c_str(), 0755);
    mkdir(rec.c_str(), 0755);
    env.set("PATH", bin);
    env.set("CORVALITH_PROBE_DIR", rec);
    env.set("CORVALITH_PROBE_HOLD", std::nullopt);
  }
  // A recording program under the given path (relative to the sandbox).
  std::string probe(const std::string& rel) const {
    std::string path = dir / rel;
    EXPECT_EQ(symlink(CORVALITH_LAUNCH_PROBE, path.c_str()), 0) << path;
    return path;
  }
  // Waits, bounded, for the probe started as name to write its record.
  ProbeRecord record(const std::string& name, int waitMs = 10000) const {
    return waitProbeRecord(rec + "/" + name + ".rec", waitMs);
  }
};

using Args = std::vector<std::string>;

std::string errorText(const Status& s) {
  return s ? s->message : "no error";
}

TEST(Launch, ArgumentLists) {
  struct Case {
    const char* name;
    std::string cmd;  // "BIN/" is replaced by the sandbox's bin folder
    Args args;
    std::string file;
    std::string program;  // the probe expected to run, by argument zero's last element
    std::string argv0;
    Args want;
  } cases[] = {
      {"bundle path through open -a",
       "/Applications/OrcaSlicer.app",
       {},
       "/d/m.stl",
       "open",
       "open",
       {"-a", "/Applications/OrcaSlicer.app", "/d/m.stl"}},
      {"bundle suffix in any case, case kept",
       "OrcaSlicer.APP",
       {},
       "/d/m.stl",
       "open",
       "open",
       {"-a", "OrcaSlicer.APP", "/d/m.stl"}},
      {"bundle args after the file",
       "X.app",
       {"--printer", "MK4 S"},
       "/d/m.stl",
       "open",
       "open",
       {"-a", "X.app", "/d/m.stl", "--printer", "MK4 S"}},
      {"bundle name with blanks is one argument",
       "/Applications/Ultimaker Cura.app",
       {},
       "/d/a b.stl",
       "open",
       "open",
       {"-a", "/Applications/Ultimaker Cura.app", "/d/a b.stl"}},
      {"plain program: args then file",
       "BIN/slice",
       {"--export", "--quiet"},
       "/d/m.stl",
       "slice",
       "BIN/slice",
       {"--export", "--quiet", "/d/m.stl"}},
      {"bare name found on PATH, argument zero as given",
       "slice",
       {},
       "/d/m.stl",
       "slice",
       "slice",
       {"/d/m.stl"}},
      {"blanks in a bare name: one name",
       "my slicer",
       {"*", "$HOME"},
       "/d/m.stl",
       "my slicer",
       "my slicer",
       {"*", "$HOME", "/d/m.stl"}},
      {"file starting with dash is no option to a program",
       "slice",
       {},
       "-rf.stl",
       "slice",
       "slice",
       {"./-rf.stl"}},
      {"file starting with dash is no option to open",
       "X.app",
       {},
       "--args",
       "open",
       "open",
       {"-a", "X.app", "./--args"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.probe("bin/open");
    box.probe("bin/slice");
    box.probe("bin/my slicer");
    auto expand = [&](std::string s) {
      return s.rfind("BIN/", 0) == 0 ? box.bin + s.substr(3) : s;
    };
    EXPECT_EQ(errorText(launchCommand(expand(c.cmd), c.args, c.file)), "no error");
    ProbeRecord r = box.record(c.program);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.argv0, expand(c.argv0));
    EXPECT_EQ(r.args, c.want);
  }
}

TEST(Launch, StartErrors) {
  struct Case {
    const char* name;
    std::string cmd;  // "DIR/" is replaced by the sandbox folder
    std::string want;
  } cases[] = {
      {"name not on PATH", "slice", R"(exec: "slice": executable file not found in $PATH)"},
      {"blanks do not split the name", "Bambu Studio",
       R"(exec: "Bambu Studio": executable file not found in $PATH)"},
      {"PATH entry without execute permission is passed over", "plain",
       R"(exec: "plain": executable file not found in $PATH)"},
      {"PATH entry that is a folder is passed over", "folder",
       R"(exec: "folder": executable file not found in $PATH)"},
      {"missing path", "DIR/none", "fork/exec DIR/none: No such file or directory"},
      {"bundle suffix then slash is a program, and a folder", "DIR/X.app/",
       "fork/exec DIR/X.app/: Permission denied"},
      {"no execute permission", "DIR/bin/plain", "fork/exec DIR/bin/plain: Permission denied"},
      {"not an executable format", "DIR/bin/garbage",
       "fork/exec DIR/bin/garbage: Exec format error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    mkdir((box.dir / "X.app").c_str(), 0755);
    mkdir((box.bin + "/folder").c_str(), 0755);
    // Even root may not execute a file without any execute bit.
    writeFile(box.bin + "/plain", "#!/bin/sh\n");
    chmod((box.bin + "/plain").c_str(), 0644);
    makeExecutable(box.bin + "/garbage",
                   "\x7f"
                   "ELF not really\n");
    auto expand = [&](std::string s) {
      for (size_t at = 0; (at = s.find("DIR/", at)) != std::string::npos;
           at += box.dir.path.size()) {
        s.replace(at, 3, box.dir.path);
      }
      return s;
    };
    EXPECT_EQ(errorText(launchCommand(expand(c.cmd), {}, "/d/m.stl")), expand(c.want));
    EXPECT_EQ(errorText(runAndWait(expand(c.cmd), {})), expand(c.want));
  }
}

// A NUL would hand the child only the text before it; the whole text is
// refused instead, before any PATH search, and nothing starts.
TEST(Launch, TextsWithANulAreRefusedWhole) {
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string cmd;  // "BIN/" is replaced by the sandbox's bin folder
    Args args;
    std::string want;
  } cases[] = {
      {"program path",
       "BIN/slice" + nul + "-x",
       {},
       "fork/exec BIN/slice" + nul + "-x: Invalid argument"},
      {"program name, never searched",
       "slice" + nul + "-x",
       {},
       "fork/exec slice" + nul + "-x: Invalid argument"},
      {"argument",
       "BIN/slice",
       {"--mode=safe" + nul + "--evil"},
       "fork/exec BIN/slice: Invalid argument"},
      {"bundle name through open",
       "Orca" + nul + "Slicer.app",
       {},
       "fork/exec open: Invalid argument"},
      {"bundle argument", "Orca.app", {"a", nul}, "fork/exec open: Invalid argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.probe("bin/slice");
    box.probe("bin/open");
    auto expand = [&](std::string s) {
      size_t at = s.find("BIN/");
      if (at != std::string::npos) s.replace(at, 3, box.bin);
      return s;
    };
    EXPECT_EQ(errorText(launchCommand(expand(c.cmd), c.args, "/d/m.stl")), expand(c.want));
    if (c.args.empty() && !hasSuffix(c.cmd, ".app")) {
      EXPECT_EQ(errorText(runAndWait(expand(c.cmd), {})), expand(c.want));
    }
    EXPECT_FALSE(box.record("slice", 300).found);
    EXPECT_FALSE(box.record("open", 0).found);
  }
}

// A bundle goes through `open` on every platform, so its start fails as `open`'s.
TEST(Launch, OpenMissingFromPath) {
  Sandbox box;
  box.probe("bin/open");
  ScopedEnv env({{"PATH", box.dir / "elsewhere"}});
  const std::string want = R"(exec: "open": executable file not found in $PATH)";
  EXPECT_EQ(errorText(launchCommand("OrcaSlicer.app", {}, "/d/m.stl")), want);
}

// The first PATH element holding the program decides; a relative or empty one
// is refused even when an absolute element further on would hold it too.
TEST(Launch, PathLookup) {
  const std::string relative =
      R"(exec: "slice": cannot run executable found relative to current directory)";
  const std::string missing = R"(exec: "slice": executable file not found in $PATH)";
  struct Case {
    const char* name;
    std::optional<std::string> path;  // "ABS" is the sandbox's absolute bin folder
    std::string want;                 // error text, or "ran"
  } cases[] = {
      {"unset PATH lists no folder", std::nullopt, missing},
      {"empty PATH lists no folder, not the current one", "", missing},
      {"absolute element", "ABS", "ran"},
      {"empty elements stand for the current folder", ":", relative},
      {"trailing empty element", "/nonexistent:", relative},
      {"leading empty element wins over a later absolute one", ":ABS", relative},
      {"relative element", "rel", relative},
      {"dot element", ".", relative},
      {"absolute element before a relative one", "ABS:rel", "ran"},
      {"doubled and trailing slashes", "ABS//", "ran"},
      {"element naming a file, then the folder", "ABS/slice:ABS", "ran"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.probe("bin/slice");
    box.probe("slice");
    mkdir((box.dir / "rel").c_str(), 0755);
    box.probe("rel/slice");
    ScopedCwd cwd(box.dir.path);
    std::optional<std::string> path = c.path;
    if (path) {
      for (size_t at = 0; (at = path->find("ABS", at)) != std::string::npos; at += box.bin.size()) {
        path->replace(at, 3, box.bin);
      }
    }
    ScopedEnv env({{"PATH", path}});
    Status started = launchCommand("slice", {}, "/d/m.stl");
    if (c.want == "ran") {
      EXPECT_EQ(errorText(started), "no error");
      EXPECT_TRUE(box.record("slice").found);
    } else {
      EXPECT_EQ(errorText(started), c.want);
    }
  }
}

// The process's own state that must not reach a slicer or a broker: a
// descriptor opened without close-on-exec, ignored SIGPIPE and SIGXFSZ, a
// blocked signal. A broker's standard error is its own file, and nothing else
// of ours comes with it.
TEST(Launch, ChildStartsClean) {
  struct Case {
    const char* name;
    std::string cmd;
    std::string program;  // the probe expected to run
    std::string stderrFd;
  } cases[] = {
      {"slicer started directly", "slice", "slice", "2 null w"},
      {"broker", "X.app", "open", "2 other rw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.probe("bin/slice");
    box.probe("bin/open");
    int leaked = open((box.dir / "leak").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(leaked, 3);
    struct sigaction ignore {
    }, oldPipe, oldXfsz;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &oldPipe);
    sigaction(SIGXFSZ, &ignore, &oldXfsz);
    sigset_t usr1, oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &oldMask);

    Status started = launchCommand(c.cmd, {}, "/d/m.stl");

    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    sigaction(SIGXFSZ, &oldXfsz, nullptr);
    close(leaked);

    ASSERT_EQ(errorText(started), "no error");
    ProbeRecord r = box.record(c.program);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.fds, (Args{"0 null r", "1 null w", c.stderrFd}));
    EXPECT_EQ(r.ignored, Args{});
    EXPECT_EQ(r.blocked, Args{});
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(r.cwd, cwd);
  }
}

TEST(Launch, RunAndWaitWaits) {
  Sandbox box;
  box.probe("bin/tool");
  EXPECT_EQ(errorText(runAndWait("tool", {"-f", "/x y"})), "no error");
  ProbeRecord r = box.record("tool", 0);  // written before the call returned
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.argv0, "tool");
  EXPECT_EQ(r.args, (Args{"-f", "/x y"}));
  EXPECT_EQ(r.fds, (Args{"0 null r", "1 null w", "2 null w"}));
}

// A child of this process as its parent sees it, without collecting it: 'Z'
// ended and not yet reaped, 'R' still running, '\0' reaped (no longer a child).
char childState(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return '\0';
  return info.si_pid == pid ? 'Z' : 'R';
}

bool waitForState(pid_t pid, char state) {
  for (int i = 0; i < 1000; ++i) {
    if (childState(pid) == state) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Ended children are collected at the next start, running ones are left alone,
// and runAndWait gets its own child's end while another one is still running.
TEST(Launch, EndedChildrenAreReaped) {
  Sandbox box;
  box.probe("bin/quick");
  box.probe("bin/held");
  box.probe("bin/tool");
  std::string release = box.dir / "release";

  ASSERT_EQ(errorText(launchCommand("quick", {}, "/d/m.stl")), "no error");
  const pid_t quick = box.record("quick").pid;
  ASSERT_GT(quick, 0);
  ASSERT_TRUE(waitForState(quick, 'Z'));

  {
    ScopedEnv hold({{"CORVALITH_PROBE_HOLD", release}});
    ASSERT_EQ(errorText(launchCommand("held", {}, "/d/m.stl")), "no error");
  }
  EXPECT_EQ(childState(quick), '\0') << "the ended child is still a zombie";
  const pid_t held = box.record("held").pid;
  ASSERT_GT(held, 0);

  EXPECT_EQ(errorText(runAndWait("tool", {})), "no error");
  const pid_t tool = box.record("tool", 0).pid;
  ASSERT_GT(tool, 0);
  EXPECT_EQ(childState(tool), '\0') << "runAndWait left its own child unreaped";
  EXPECT_EQ(childState(held), 'R') << "the running child was waited for or has ended";

  writeFile(release, "");
  ASSERT_TRUE(waitForState(held, 'Z'));
  ASSERT_EQ(errorText(launchCommand("quick", {}, "/d/m.stl")), "no error");
  EXPECT_EQ(childState(held), '\0') << "the ended child is still a zombie";
}

TEST(Launch, BrokerOutcome) {
  const std::string cut = "\xe2\x80";  // the first two bytes of a three-byte character
  const std::string quoted = "\xe2\x80\x98model/stl\xe2\x80\x99";
  struct Case {
    const char* name;
    std::string program;
    ProgramEnd end;
    std::string output;
    std::string want;
  } cases[] = {
      {"exit status 0 with nothing said", "open", {false, 0}, "", "no error"},
      {"exit status 0 whatever it said", "open", {false, 0}, "warning: slow disk\n", "no error"},
      {"the first line of several",
       "gio",
       {false, 1},
       "gio: file:///d/m.stl: Failed to find default application for content type " + quoted +
           "\nsecond line\n",
       "open: gio: gio: file:///d/m.stl: Failed to find default application for content type " +
           quoted},
      {"a line ending in CR LF",
       "open",
       {false, 1},
       "Unable to find application named 'X'\r\nmore\r\n",
       "open: open: Unable to find application named 'X'"},
      {"a last line without its end",
       "xdg-open",
       {false, 2},
       "no method available",
       "open: xdg-open: no method available"},
      {"blanks around the line",
       "open",
       {false, 1},
       " \t indented message \t\n",
       "open: open: indented message"},
      {"empty and blank lines before the message",
       "open",
       {false, 1},
       "\n \t\r\n\nthe message\nnext\n",
       "open: open: the message"},
      {"silent", "open", {false, 3}, "", "open: open: exit status 3"},
      {"only blank lines", "xdg-open", {false, 4}, "\n  \r\n\t\n", "open: xdg-open: exit status 4"},
      {"the highest exit status", "open", {false, 255}, "", "open: open: exit status 255"},
      {"killed",
       "gio",
       {true, SIGKILL},
       "",
       "open: gio: killed by signal " + std::to_string(SIGKILL)},
      {"killed after a message: the signal tells",
       "open",
       {true, SIGABRT},
       "assertion failed\n",
       "open: open: killed by signal " + std::to_string(SIGABRT)},
      {"a line cut inside a character",
       "open",
       {false, 1},
       "Datei nicht gefunden " + cut,
       "open: open: Datei nicht gefunden \xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorText(brokerOutcome(c.program, c.end, c.output)), c.want);
  }
}

// `open -a` is a broker on every platform: waited for by its own exit, up to
// the limit, and told by its first line of standard error, read from a file
// that the slicer it starts may go on writing to.
TEST(Launch, BrokersAreWaitedFor) {
  using namespace std::chrono;
  const std::string killed = "open: open: killed by signal " + std::to_string(SIGKILL);
  struct Case {
    const char* name;
    std::string body;  // the fake `open`
    bool startsSlicer;
    bool keepsRunning;
    milliseconds limit;
    std::string want;
  } cases[] = {
      {"fails with a message: its first line",
       "printf 'Unable to find application named X\\nsecond line\\n' >&2; exit 1", false, false,
       kBrokerWait, "open: open: Unable to find application named X"},
      {"fails silently", "exit 3", false, false, kBrokerWait, "open: open: exit status 3"},
      {"dies by a signal", "kill -KILL $$", false, false, kBrokerWait, killed},
      {"only the first 4 KiB are read", "head -c 5000 /dev/zero | tr '\\0' a >&2; exit 1", false,
       false, kBrokerWait, "open: open: " + std::string(4096, 'a')},
      {"succeeds though it wrote", "echo 'note: all is well' >&2", false, false, kBrokerWait,
       "no error"},
      {"succeeds and its slicer writes on", "exit 0", true, false, kBrokerWait, "no error"},
      {"still running after the limit, writing", "", true, true, milliseconds(300), "no error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    BrokerFakes fakes(box.dir.path);
    const std::string pidFile = box.dir / "broker.pid";
    writeBroker(box.bin + "/open", "echo $$ > '" + pidFile + "'\n" +
                                       (c.startsSlicer ? fakes.startSlicer() : "") + c.body +
                                       (c.keepsRunning ? fakes.keepRunning() : ""));
    const steady_clock::time_point start = steady_clock::now();
    Status outcome = launchCommand("X.app", {}, "/d/m.stl", true, c.limit);
    const milliseconds took = duration_cast<milliseconds>(steady_clock::now() - start);
    EXPECT_EQ(errorText(outcome), c.want);
    const pid_t broker = static_cast<pid_t>(std::atol(readFile(pidFile).c_str()));
    ASSERT_GT(broker, 0);
    if (c.keepsRunning) {
      EXPECT_GE(took, c.limit);
      EXPECT_LT(took, c.limit + seconds(1)) << "counted as started long after the limit";
      EXPECT_EQ(childState(broker), 'R') << "the broker was waited for to its end or killed";
    } else {
      EXPECT_LT(took, seconds(2)) << "waited for more than the broker's own run";
      EXPECT_EQ(childState(broker), '\0') << "the broker's end was left uncollected";
    }
    fakes.letGo();
    if (c.startsSlicer) {
      EXPECT_TRUE(BrokerFakes::noted(fakes.slicerDone)) << "the slicer was harmed";
    }
    if (c.keepsRunning) {
      EXPECT_TRUE(BrokerFakes::noted(fakes.brokerDone)) << "the broker was harmed";
      // Collected by a later start, as a started slicer is.
      ASSERT_TRUE(waitForState(broker, 'Z'));
      box.probe("bin/slice");
      ASSERT_EQ(errorText(launchCommand("slice", {}, "/d/m.stl")), "no error");
      EXPECT_EQ(childState(broker), '\0') << "the ended broker is still a zombie";
    }
  }
}

}  // namespace
