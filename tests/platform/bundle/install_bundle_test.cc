// End-to-end checks of `corvalith-bridge --install` with a HOME of the test's
// own: the bundle's layout and modes, reinstalls, the ways the program can be
// started, the failure texts, and the registration step watched through a fake
// tool. Every install runs the test build of the program with a registration
// tool of the test's own, so none can reach the system's Launch Services
// database, where each temporary bundle would claim the product's link scheme.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "install.h"
#include "platform/bundle/icon_bundle.h"
#include "support.h"
#include "text.h"

namespace {

const char kFollowUp[] = "You can now use \"Open in Bambu Studio\" from Corvalith.\n";

// The program the install tests run, and the registration tool it gets unless a
// test names its own: one that does nothing.
const char kInstaller[] = CORVALITH_BRIDGE_TESTHOOKS_EXE;
const char kQuietTool[] = "/usr/bin/true";

RunOptions installing(RunOptions options) {
  if (options.exe.empty()) options.exe = kInstaller;
  options.env.emplace("CORVALITH_TEST_LSREGISTER", kQuietTool);
  return options;
}

ino_t inodeOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_ino;
}

// Every path under dir, relative to it, sorted.
std::vector<std::string> tree(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    out.push_back(std::filesystem::relative(e.path(), dir).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Bundle {
  TempDir home;
  std::string app() const { return home / "Applications/Corvalith Bridge.app"; }
  std::string exe() const { return app() + "/Contents/MacOS/corvalith-bridge"; }
  std::string plist() const { return app() + "/Contents/Info.plist"; }
  std::string icon() const { return app() + "/Contents/Resources/AppIcon.icns"; }
  std::string success() const {
    return "Installed Corvalith Bridge at " + exe() + "\n" + kFollowUp;
  }

  RunResult install(const std::vector<std::string>& args = {"--install"},
                    RunOptions options = {}) const {
    options.env.emplace("HOME", home.path);
    return runBridge(args, installing(options));
  }
  // A copy of the built program that differs from it in its last bytes, which
  // the loader never reads.
  std::string otherCopy(const std::string& name) const {
    mkdir((home / "other").c_str(), 0755);
    const std::string path = home / ("other/" + name);
    makeExecutable(path, readFile(kInstaller) + "another build");
    return path;
  }
};

// The whole bundle as a first install leaves it, with nothing logged.
void expectInstalledFrom(const Bundle& b, const std::string& source) {
  const unsigned mask = currentUmask();
  EXPECT_EQ(readFile(b.exe()), readFile(source));
  EXPECT_EQ(modeOf(b.exe()), 0755u);
  EXPECT_EQ(readFile(b.plist()), kInfoPlist);
  EXPECT_EQ(modeOf(b.plist()), 0644 & ~mask);
  EXPECT_EQ(readFile(b.icon()), bundleIcon());
  EXPECT_EQ(modeOf(b.icon()), 0644 & ~mask);
  for (const char* dir : {"", "/Contents", "/Contents/MacOS", "/Contents/Resources"}) {
    EXPECT_EQ(modeOf(b.app() + dir), 0755 & ~mask) << dir;
  }
  EXPECT_FALSE(present(b.home / "Library")) << "the install read or wrote the settings folder";
}

}  // namespace

TEST(InstallBundle, FirstInstallBuildsTheBundle) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"--install", {"--install"}},
      {"install", {"install"}},
      {"blanks around it", {" \t--install\n"}},
      {"a second argument is ignored", {"--install", "corvalith://open?url=x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bundle b;
    RunResult r = b.install(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, b.success());
    EXPECT_EQ(r.err, "");
    expectInstalledFrom(b, kInstaller);
    EXPECT_EQ(tree(b.home.path),
              (std::vector<std::string>{
                  "Applications", "Applications/Corvalith Bridge.app",
                  "Applications/Corvalith Bridge.app/Contents",
                  "Applications/Corvalith Bridge.app/Contents/Info.plist",
                  "Applications/Corvalith Bridge.app/Contents/MacOS",
                  "Applications/Corvalith Bridge.app/Contents/MacOS/corvalith-bridge",
                  "Applications/Corvalith Bridge.app/Contents/Resources",
                  "Applications/Corvalith Bridge.app/Contents/Resources/AppIcon.icns"}));
  }
}

TEST(InstallBundle, NeverReadsSettingsNorWritesTheLog) {
  Bundle b;
  const std::string settings = b.home / "Library/Application Support/corvalith-bridge";
  std::filesystem::create_directories(settings);
  writeFile(settings + "/config.json", "{\"log_file\": \"" + (b.home / "named.log") + "\"}");
  RunResult r = b.install();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, b.success());
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(present(b.home / "named.log"));
  EXPECT_FALSE(present(defaultLogPath(b.home.path)));
}

TEST(InstallBundle, StartedByLinkOrRelativePath) {
  struct Case {
    const char* name;
    std::string exe;  // relative to the folder of the copy, or a link there
    bool link;
  } cases[] = {
      {"through a symbolic link", "cb-link", true},
      {"relative with ./", "./corvalith-bridge", false},
      {"relative without ./", "corvalith-bridge", false},
      {"relative with ..", "../other/corvalith-bridge", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bundle b;
    const std::string copy = b.otherCopy("corvalith-bridge");
    RunOptions options;
    options.cwd = b.home / "other";
    if (c.link) {
      ASSERT_EQ(symlink(copy.c_str(), (b.home / "other/cb-link").c_str()), 0);
    }
    options.exe = c.exe;
    RunResult r = b.install({"--install"}, options);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, b.success());
    expectInstalledFrom(b, copy);
    EXPECT_TRUE(present(copy));
  }
}

TEST(InstallBundle, SecondInstallReplacesTheProgramAndKeepsFileModes) {
  Bundle b;
  ASSERT_EQ(b.install().status, 0);
  chmod(b.plist().c_str(), 0600);
  chmod(b.icon().c_str(), 0640);
  chmod(b.exe().c_str(), 0700);
  writeFile(b.plist(), "stale");
  writeFile(b.icon(), "stale");

  const std::string copy = b.otherCopy("corvalith-bridge");
  RunOptions options;
  options.exe = copy;
  RunResult r = b.install({"--install"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, b.success());
  EXPECT_EQ(readFile(b.exe()), readFile(copy));
  EXPECT_EQ(modeOf(b.exe()), 0755u);
  EXPECT_EQ(readFile(b.plist()), kInfoPlist);
  EXPECT_EQ(modeOf(b.plist()), 0600u);
  EXPECT_EQ(readFile(b.icon()), bundleIcon());
  EXPECT_EQ(modeOf(b.icon()), 0640u);
  EXPECT_EQ(tree(b.app() + "/Contents/MacOS"), std::vector<std::string>{"corvalith-bridge"});
}

// Run by the installed copy itself, under its own path or another text for it:
// the same file must never be rewritten, only its mode set.
TEST(InstallBundle, InstalledCopyInstallingItselfOnlySetsTheMode) {
  struct Case {
    const char* name;
    bool viaLinkedHome;  // HOME names the same folder through a symbolic link
  } cases[] = {
      {"same path", false},
      {"same file under another path", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bundle b;
    ASSERT_EQ(b.install().status, 0);
    const std::string before = readFile(b.exe());
    const ino_t inode = inodeOf(b.exe());
    chmod(b.exe().c_str(), 0700);
    writeFile(b.plist(), "stale");
    writeFile(b.icon(), "stale");

    TempDir links;
    std::string home = b.home.path;
    if (c.viaLinkedHome) {
      home = links / "home";
      ASSERT_EQ(symlink(b.home.path.c_str(), home.c_str()), 0);
    }
    RunOptions options;
    options.exe = b.exe();
    options.env["HOME"] = home;
    RunResult r = runBridge({"--install"}, installing(options));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Installed Corvalith Bridge at " + home +
                         "/Applications/Corvalith Bridge.app/Contents/MacOS/corvalith-bridge\n" +
                         kFollowUp);
    EXPECT_EQ(inodeOf(b.exe()), inode) << "the running program was replaced";
    EXPECT_EQ(readFile(b.exe()), before);
    EXPECT_EQ(modeOf(b.exe()), 0755u);
    EXPECT_EQ(readFile(b.plist()), kInfoPlist);
    EXPECT_EQ(readFile(b.icon()), bundleIcon());
  }
}

TEST(InstallBundle, HomeMissing) {
  struct Case {
    const char* name;
    std::optional<std::string> home;
  } cases[] = {
      {"HOME unset", std::nullopt},
      {"HOME empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    RunOptions options;
    options.cwd = cwd.path;
    options.env["HOME"] = c.home;
    RunResult r = runBridge({"--install"}, installing(options));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Install failed: resolve home dir: $HOME is not defined\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(tree(cwd.path), std::vector<std::string>{});
  }
}

// A step that fails names itself and its cause; what went before stays.
TEST(InstallBundle, FailingStepsReportTheirPrefix) {
  struct Case {
    const char* name;
    const char* blocked;  // made a file where the bundle needs a folder
    const char* error;    // after "Install failed: ", with APP for the bundle folder
    std::vector<const char*> left;
  } cases[] = {
      {"a file in place of the MacOS folder",
       "Contents/MacOS",
       "copy binary: mkdir APP/Contents/MacOS: Not a directory",
       {}},
      {"a file in place of the Resources folder",
       "Contents/Resources",
       "create Resources dir: mkdir APP/Contents/Resources: Not a directory",
       {"Contents/MacOS/corvalith-bridge", "Contents/Info.plist"}},
      {"a folder in place of the property list",
       "Contents/Info.plist/x",
       "write Info.plist: open APP/Contents/Info.plist: Is a directory",
       {"Contents/MacOS/corvalith-bridge"}},
      {"a folder in place of the icon",
       "Contents/Resources/AppIcon.icns/x",
       "write app icon: open APP/Contents/Resources/AppIcon.icns: Is a directory",
       {"Contents/MacOS/corvalith-bridge", "Contents/Info.plist"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bundle b;
    const std::string blocked = b.app() + "/" + c.blocked;
    std::filesystem::create_directories(std::filesystem::path(blocked).parent_path());
    writeFile(blocked, "in the way");
    RunResult r = b.install();
    std::string error = c.error;
    error.replace(error.find("APP"), 3, b.app());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Install failed: " + error + "\n");
    EXPECT_EQ(r.err, "");
    for (const char* path : c.left) EXPECT_TRUE(present(b.app() + "/" + path)) << path;
    if (c.left.empty()) {
      EXPECT_FALSE(present(b.plist()));
    }
  }
}

TEST(InstallBundle, RegistrationToolRunsWithTheBundleFolder) {
  struct Case {
    const char* name;
    const char* script;  // nullptr: no tool at the path
  } cases[] = {
      {"tool succeeds", "exit 0"},
      {"tool fails", "exit 7"},
      {"tool missing", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bundle b;
    TempDir tools;
    const std::string tool = tools / "lsregister", record = tools / "args";
    if (c.script) {
      // Sleeps before it writes, so the record exists only if the install waited.
      makeExecutable(tool, "#!/bin/sh\nsleep 0.3\nprintf '%s\\n' \"$0\" \"$@\" > '" + record +
                               "'\n" + c.script + "\n");
    }
    RunOptions options;
    options.env["CORVALITH_TEST_LSREGISTER"] = tool;
    RunResult r = b.install({"--install"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, b.success());
    EXPECT_EQ(r.err, "");
    if (c.script) {
      EXPECT_EQ(readFile(record), tool + "\n-f\n" + b.app() + "\n");
    }
  }
}
// A FIFO in place of a file the installer writes fails that step at once: with
// no reader it cannot be opened, and a reader that takes nothing more leaves
// the write unfinished. A run that reaches its deadline fails the case.
TEST(InstallBundle, FifosInPlaceOfItsFilesFailTheirStep) {
  struct Case {
    const char* name;
    const char* fifo;   // under the bundle folder
    bool reading;       // with a reader whose pipe is full
    std::string error;  // after "Install failed: ", with PATH for the FIFO's path
  } cases[] = {
      {"property list nobody reads", "Contents/Info.plist", false,
       std::string("write Info.plist: open PATH: ") + std::strerror(ENXIO)},
      {"property list its reader takes no more of", "Contents/Info.plist", true,
       std::string("write Info.plist: write PATH: ") + std::strerror(EAGAIN)},
      {"icon its reader takes no more of", "Contents/Resources/AppIcon.icns", true,
       std::string("write app icon: write PATH: ") + std::strerror(EAGAIN)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bundle b;
    const std::string path = b.app() + "/" + c.fifo;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    TestFifo fifo(path, c.reading);
    if (c.reading) fifo.fill();
    RunOptions o;
    o.deadlineMs = 20000;
    RunResult r = b.install({"--install"}, o);
    ASSERT_FALSE(r.timedOut);
    std::string error = c.error;
    error.replace(error.find("PATH"), 4, path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Install failed: " + error + "\n");
  }
}

// --uninstall after --install: the bundle goes, unregistered while it was still
// there; the settings, the log and the downloads stay and are named; a second
// run has nothing left to do and says the same.
TEST(InstallBundle, UninstallRemovesTheBundleAndKeepsTheUsersData) {
  Bundle b;
  ASSERT_EQ(b.install().status, 0);
  const std::string settings = b.home / "Library/Application Support/corvalith-bridge";
  const std::string downloads = b.home / "Library/Caches/corvalith-bridge";
  std::filesystem::create_directories(downloads);
  std::filesystem::create_directories(settings);
  writeFile(settings + "/config.json", "{}");
  writeFile(settings + "/bridge.log", "a line\n");
  writeFile(downloads + "/cube.stl", "solid x\n");

  TempDir tools;
  const std::string tool = tools / "lsregister", record = tools / "args";
  // Records whether the bundle was still there when it ran.
  makeExecutable(tool,
                 "#!/bin/sh\nsleep 0.2\n{ printf '%s\\n' \"$@\"; [ -d \"$2\" ] && echo "
                 "present; } >> '" +
                     record + "'\n");
  RunOptions options;
  options.env["CORVALITH_TEST_LSREGISTER"] = tool;
  options.env.emplace("HOME", b.home.path);
  const std::string kept = "Kept the settings and the log in " + settings +
                           "\nKept the downloads in " + downloads + "\n";
  RunResult r = runBridge({"--uninstall"}, installing(options));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Uninstalled Corvalith Bridge\n" + kept);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(record), "-u\n" + b.app() + "\npresent\n");
  EXPECT_EQ(tree(b.home.path),
            (std::vector<std::string>{"Applications", "Library", "Library/Application Support",
                                      "Library/Application Support/corvalith-bridge",
                                      "Library/Application Support/corvalith-bridge/bridge.log",
                                      "Library/Application Support/corvalith-bridge/config.json",
                                      "Library/Caches", "Library/Caches/corvalith-bridge",
                                      "Library/Caches/corvalith-bridge/cube.stl"}));
  EXPECT_EQ(readFile(settings + "/bridge.log"), "a line\n") << "the uninstaller wrote the log";

  r = runBridge({"--uninstall"}, installing(options));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Uninstalled Corvalith Bridge\n" + kept);
  EXPECT_EQ(readFile(record), "-u\n" + b.app() + "\npresent\n") << "nothing to unregister";
}

// What the uninstaller cannot remove fails it with the step; a file of the
// user's own in the bundle keeps its folders, and only those.
TEST(InstallBundle, UninstallFailuresAndForeignFiles) {
  {
    Bundle b;
    ASSERT_EQ(b.install().status, 0);
    writeFile(b.app() + "/Contents/Resources/notes.txt", "mine");
    RunResult r = b.install({"--uninstall"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(tree(b.home.path),
              (std::vector<std::string>{
                  "Applications", "Applications/Corvalith Bridge.app",
                  "Applications/Corvalith Bridge.app/Contents",
                  "Applications/Corvalith Bridge.app/Contents/Resources",
                  "Applications/Corvalith Bridge.app/Contents/Resources/notes.txt"}));
  }
  // A folder where the installer wrote a file cannot be unlinked, even by root.
  Bundle b;
  ASSERT_EQ(b.install().status, 0);
  ASSERT_EQ(unlink(b.plist().c_str()), 0);
  std::filesystem::create_directories(b.plist() + "/inside");
  RunResult r = b.install({"--uninstall"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(hasPrefix(r.out, "Uninstall failed: remove bundle: remove " + b.plist() + ": "))
      << r.out;
  EXPECT_FALSE(present(b.exe())) << "the program was removed first";

  RunOptions noHome;
  noHome.env.emplace("HOME", std::nullopt);
  r = runBridge({"--uninstall"}, installing(noHome));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Uninstall failed: resolve home dir: $HOME is not defined\n");
}
