// The freedesktop build's life cycle with the desktop's real tools (gio,
// xdg-mime, update-desktop-database) in a HOME of the test's own: --install,
// --uninstall and what the desktop then answers for corvalith links; an
// install from a package's prefix replacing the user's copy; and a start
// without a link, which never leaves a process behind.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using Args = std::vector<std::string>;

const char kFollowUp[] = "You can now use \"Open in Bambu Studio\" from Corvalith.\n";

bool haveTools() {
  for (const char* tool :
       {"/usr/bin/gio", "/usr/bin/xdg-mime", "/usr/bin/update-desktop-database"}) {
    if (access(tool, X_OK) != 0) return false;
  }
  return true;
}

// A home of the test's own, the system's tools on PATH, and no display or bus.
struct Home {
  TempDir dir;
  std::string home = dir / "home";
  std::string system = dir / "system";
  Home() {
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(system);
  }
  RunOptions options() const {
    RunOptions o;
    o.env = {{"HOME", home},
             {"PATH", "/usr/bin:/bin"},
             {"TMPDIR", dir.path},
             {"XDG_DATA_DIRS", system},
             {"XDG_CONFIG_HOME", std::nullopt},
             {"XDG_DATA_HOME", std::nullopt},
             {"XDG_STATE_HOME", std::nullopt},
             {"XDG_CONFIG_DIRS", std::nullopt},
             {"XDG_CURRENT_DESKTOP", std::nullopt},
             {"DISPLAY", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt},
             {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    return o;
  }
  // What the desktop's tool names as the handler of corvalith links.
  std::string handler() const {
    RunOptions o = options();
    o.exe = "/usr/bin/xdg-mime";
    RunResult r = runBridge({"query", "default", "x-scheme-handler/corvalith"}, o);
    return r.out;
  }
  RunResult run(const Args& args, const std::string& exe = "") const {
    RunOptions o = options();
    o.exe = exe;
    return runBridge(args, o);
  }
};

// Every file under dir, relative to it, sorted; folders only when empty.
Args files(const std::string& dir) {
  Args out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_directory() && !std::filesystem::is_empty(e.path())) continue;
    out.push_back(std::filesystem::relative(e.path(), dir).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// After --install the desktop names the program's entry for corvalith links;
// after --uninstall nothing of it is left but the user's own data, and the
// desktop names no handler at all.
TEST(FreedesktopUninstall, LeavesOnlyTheSettingsTheLogAndTheDownloads) {
  if (!haveTools()) GTEST_SKIP() << "gio, xdg-mime or update-desktop-database is missing";
  Home h;
  const std::string settings = h.home + "/.config/corvalith-bridge";
  const std::string state = h.home + "/.local/state/corvalith-bridge";
  const std::string downloads = h.home + "/Downloads/corvalith-bridge";
  for (const std::string& d : {settings, state, downloads}) std::filesystem::create_directories(d);
  writeFile(settings + "/config.json", "{}");
  writeFile(state + "/bridge.log", "a line\n");
  writeFile(downloads + "/cube.stl", "solid x\n");
  // The user's own choices stay as they were.
  writeFile(h.home + "/.config/mimeapps.list", "[Default Applications]\nimage/png=eog.desktop\n");

  RunResult r = h.run({"--install"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(h.handler(), "corvalith-bridge.desktop\n");

  const std::string kept = "Kept the settings in " + settings + "\nKept the log in " + state +
                           "\nKept the downloads in " + downloads + "\n";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "after an install" : "with nothing left to remove");
    r = h.run({"--uninstall"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "Uninstalled Corvalith Bridge\n" + kept);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(h.handler(), "");
    EXPECT_EQ(files(h.home), (Args{".config/corvalith-bridge/config.json", ".config/mimeapps.list",
                                   ".local/bin", ".local/share/applications/mimeinfo.cache",
                                   ".local/state/corvalith-bridge/bridge.log",
                                   "Downloads/corvalith-bridge/cube.stl"}));
    EXPECT_EQ(readFile(h.home + "/.config/mimeapps.list"),
              "[Default Applications]\nimage/png=eog.desktop\n\n[Added Associations]\n");
    EXPECT_EQ(readFile(h.home + "/.local/share/applications/mimeinfo.cache").find("corvalith"),
              std::string::npos);
    EXPECT_EQ(readFile(state + "/bridge.log"), "a line\n");
  }
}

// A program run from a package's prefix (its bin folder beside the packaged
// entry) takes away the copy an earlier --install made for the user, and
// makes the packaged entry the handler; the user's copy would shadow it.
TEST(FreedesktopUninstall, InstallFromAPackageReplacesTheUsersCopy) {
  if (!haveTools()) GTEST_SKIP() << "gio, xdg-mime or update-desktop-database is missing";
  Home h;
  ASSERT_EQ(h.run({"--install"}).status, 0);
  const std::string userExe = h.home + "/.local/bin/corvalith-bridge";
  const std::string userEntry = h.home + "/.local/share/applications/corvalith-bridge.desktop";
  ASSERT_TRUE(present(userExe));

  const std::string prefix = h.dir / "prefix";
  const std::string exe = prefix + "/bin/corvalith-bridge";
  std::filesystem::create_directories(prefix + "/bin");
  std::filesystem::create_directories(prefix + "/share/applications");
  std::filesystem::copy_file(bridgeExe(), exe);
  ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
  writeFile(prefix + "/share/applications/corvalith-bridge.desktop",
            "[Desktop Entry]\nType=Application\nName=Corvalith Bridge\nExec=" + exe +
                " %u\nMimeType=x-scheme-handler/corvalith;\nNoDisplay=true\n");
  RunOptions o = h.options();
  o.exe = exe;
  o.env["XDG_DATA_DIRS"] = prefix + "/share";
  RunResult r = runBridge({"--install"}, o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Installed Corvalith Bridge at " + exe + "\n" + kFollowUp);
  EXPECT_FALSE(present(userExe));
  EXPECT_FALSE(present(userEntry));
  EXPECT_FALSE(present(h.home + "/.local/share/icons/hicolor/256x256/apps/corvalith-bridge.png"));
  o.exe = "/usr/bin/xdg-mime";
  EXPECT_EQ(runBridge({"query", "default", "x-scheme-handler/corvalith"}, o).out,
            "corvalith-bridge.desktop\n");
  // The user-level copy run from ~/.local/bin is never taken for a package.
  ASSERT_EQ(h.run({"--install"}).status, 0);
  r = h.run({"--install"}, userExe);
  EXPECT_EQ(r.out, "Installed Corvalith Bridge at " + userExe + "\n" + kFollowUp);
  EXPECT_TRUE(present(userEntry));
}

namespace {

struct Started {
  int status = -1;  // exit status; -1 when it had to be killed
  std::string out;
};

// Runs the program without an argument, its standard input the given
// descriptor (which stays open in this process, so the input never ends on
// its own); ended after a second if it is still running. With ownPid, it is
// started as a desktop start: GIO_LAUNCHED_DESKTOP_FILE_PID is its own pid.
Started startWithoutLink(int input, bool ownPid, const Home& h) {
  int out[2];
  if (pipe(out) != 0) return {};
  const std::vector<std::string> env = buildEnv(h.options().env);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(input, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    std::vector<char*> envp;
    std::string self = "GIO_LAUNCHED_DESKTOP_FILE_PID=" + std::to_string(getpid());
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    if (ownPid) envp.push_back(self.data());
    envp.push_back(nullptr);
    const std::string exe = bridgeExe();
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  close(out[1]);
  Started s;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    s.status = WEXITSTATUS(status);
  }
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) s.out.append(buf, n);
  close(out[0]);
  return s;
}

}  // namespace

// Without a link the program never waits for ever: a desktop start ends at
// once, a terminal gets the usage, and links on an input ends with it (the
// input's end itself is the listener tests' case).
TEST(FreedesktopNoArgument, NeverLeavesAProcessBehind) {
  Home h;
  int idle[2];
  ASSERT_EQ(pipe(idle), 0);
  Started s = startWithoutLink(idle[0], true, h);
  EXPECT_EQ(s.status, 0) << "a desktop start without a link kept running";
  EXPECT_EQ(s.out, "");

  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(side, 0);
  s = startWithoutLink(side, false, h);
  EXPECT_EQ(s.status, 0) << "a start at a terminal waited for links";
  EXPECT_EQ(s.out,
            "Usage:\n  corvalith-bridge --install\n  corvalith-bridge <corvalith://open?...>\n");
  close(side);
  close(terminal);

  // Neither: the links on standard input, for as long as it stays open.
  s = startWithoutLink(idle[0], false, h);
  EXPECT_EQ(s.status, -1) << "a listener on an open input ended";
  close(idle[0]);
  close(idle[1]);
}
