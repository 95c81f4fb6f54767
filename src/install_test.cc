// Unit checks of the installer's parts: the property list text, the lexical path test, the
// relative-path rule and the file copy, including copies that fail part-way and copies over a
// running file.
#include "install.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exepath.h"
#include "file_paths.h"
#include "probe_record.h"
#include "support.h"

namespace {

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The error's text, or "" for success, so that a failure shows its message.
std::string errText(const Status& s) {
  return s ? s->message : "";
}

std::string substitute(std::string text, const std::string& name, const std::string& value) {
  size_t at = text.find(name);
  if (at != std::string::npos) text.replace(at, name.size(), value);
  return text;
}

}  // namespace

TEST(InstallPlist, TextIsTheThirtySevenLines) {
  struct Line {
    int tabs;
    const char* text;
  } lines[] = {
      {0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {0,
       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"},
      {0, "<plist version=\"1.0\">"},
      {0, "<dict>"},
      {1, "<key>CFBundleName</key>"},
      {1, "<string>Corvalith Bridge</string>"},
      {1, "<key>CFBundleDisplayName</key>"},
      {1, "<string>Corvalith Bridge</string>"},
      {1, "<key>CFBundleIdentifier</key>"},
      {1, "<string>org.corvalithbridge.bridge</string>"},
      {1, "<key>CFBundleVersion</key>"},
      {1, "<string>1.0</string>"},
      {1, "<key>CFBundleShortVersionString</key>"},
      {1, "<string>1.0</string>"},
      {1, "<key>CFBundleExecutable</key>"},
      {1, "<string>corvalith-bridge</string>"},
      {1, "<key>CFBundleIconFile</key>"},
      {1, "<string>AppIcon.icns</string>"},
      {1, "<key>CFBundlePackageType</key>"},
      {1, "<string>APPL</string>"},
      {1, "<key>LSMinimumSystemVersion</key>"},
      {1, "<string>10.13</string>"},
      {1, "<key>LSUIElement</key>"},
      {1, "<true/>"},
      {1, "<key>CFBundleURLTypes</key>"},
      {1, "<array>"},
      {2, "<dict>"},
      {3, "<key>CFBundleURLName</key>"},
      {3, "<string>Corvalith Bridge Protocol</string>"},
      {3, "<key>CFBundleURLSchemes</key>"},
      {3, "<array>"},
      {4, "<string>corvalith</string>"},
      {3, "</array>"},
      {2, "</dict>"},
      {1, "</array>"},
      {0, "</dict>"},
      {0, "</plist>"},
  };
  std::string expected;
  for (const Line& l : lines) expected += std::string(l.tabs, '\t') + l.text + "\n";
  EXPECT_EQ(kInfoPlist, expected);
}

TEST(InstallPaths, SamePathIsLexical) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"/a/b", "/a/b", true},        {"/a//b/", "/a/b", true},
      {"/a/./b", "/a/b", true},      {"/a/x/../b", "/a/b", true},
      {"/../a/b", "/a/b", true},     {"/a/B", "/a/b", false},  // letter case counts
      {"a/b", "/a/b", false},                                  // relative is not absolute
      {"/a/b/c", "/a/b", false},     {"", ".", true},
      {"/link/b", "/real/b", false},  // links are not followed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(samePath(c.a, c.b), c.same) << c.a << " vs " << c.b;
  }
}

TEST(InstallPaths, RelativeExecutableIsTakenAgainstTheStartFolder) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/usr/bin/cb", "/usr/bin/cb"},
      {"cb", "/start/cb"},
      {"./cb", "/start/cb"},
      {"bin/cb", "/start/bin/cb"},
      {"../cb", "/start/../cb"},
      {"./", "/start/./"},  // only a "./" followed by something is dropped
  };
  for (const Case& c : cases) EXPECT_EQ(absoluteAgainst(c.path, "/start"), c.expected) << c.path;

  // The folder is the one of the start: a later chdir must not move it.
  ASSERT_TRUE(startWorkingDir().ok());
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  TempDir elsewhere;
  ASSERT_EQ(chdir(elsewhere.path.c_str()), 0);
  const std::string after = startWorkingDir().value;
  ASSERT_EQ(chdir(buf), 0);
  EXPECT_EQ(after, buf);

  Result<std::string> exe = resolveExecutable();
  ASSERT_TRUE(exe.ok()) << exe.error->message;
  EXPECT_EQ(exe.value[0], '/');
  char* real = realpath(exe.value.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(exe.value, real);
  free(real);
}

TEST(InstallCopy, CopiesAndSetsTheModeExactly) {
  const unsigned mask = currentUmask();
  struct Case {
    const char* name;
    bool existing;
    unsigned perm;
    unsigned expectedMode;
  } cases[] = {
      {"new file, mode set exactly", false, 0755, 0755},
      {"new file, no mode: the creation mode less the mask", false, 0, 0666 & ~mask},
      {"existing file replaced", true, 0755, 0755},
      {"existing file replaced, no mode: it keeps its own", true, 0, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string src = dir / "src", dst = dir / "a/b/dst";
    writeFile(src, std::string(200000, 'x') + "end");
    if (c.existing) {
      ASSERT_EQ(errText(mkdirAll(dir / "a/b", 0700)), "");
      writeFile(dst, "old");
      chmod(dst.c_str(), 0600);
    }
    EXPECT_EQ(errText(copyFile(src, dst, c.perm)), "");
    EXPECT_EQ(readFile(dst), readFile(src));
    EXPECT_EQ(modeOf(dst), c.expectedMode);
    if (!c.existing) {
      EXPECT_EQ(modeOf(dir / "a"), 0755 & ~mask);
    }
    EXPECT_EQ(entries(dir / "a/b"), std::vector<std::string>{"dst"});  // no temporary left
  }
}

TEST(InstallCopy, SymbolicLinkAtTheTargetIsReplacedNotWrittenThrough) {
  TempDir dir;
  writeFile(dir / "src", "new");
  writeFile(dir / "elsewhere", "keep me");
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "dst").c_str()), 0);
  EXPECT_EQ(errText(copyFile(dir / "src", dir / "dst", 0755)), "");
  struct stat st;
  ASSERT_EQ(lstat((dir / "dst").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(readFile(dir / "dst"), "new");
  EXPECT_EQ(readFile(dir / "elsewhere"), "keep me");
}

// A settings file replaced through a link into another folder (a dotfiles
// checkout): the file it names gets the text and keeps its mode, and the link
// stays a link.
TEST(InstallCopy, ReplacedFileBehindALinkStaysBehindIt) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "dotfiles").c_str(), 0755), 0);
  writeFile(dir / "dotfiles/mimeapps.list", "old");
  ASSERT_EQ(chmod((dir / "dotfiles/mimeapps.list").c_str(), 0600), 0);
  ASSERT_EQ(symlink("dotfiles/mimeapps.list", (dir / "mimeapps.list").c_str()), 0);
  EXPECT_EQ(errText(replaceFile(dir / "mimeapps.list", "new")), "");
  struct stat st;
  ASSERT_EQ(lstat((dir / "mimeapps.list").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(dir / "dotfiles/mimeapps.list"), "new");
  EXPECT_EQ(modeOf(dir / "dotfiles/mimeapps.list"), 0600u);
}

// Every failure leaves an earlier target as it was and no temporary file.
TEST(InstallCopy, FailuresKeepTheEarlierFile) {
  struct Case {
    const char* name;
    bool srcIsFolder;
    bool srcMissing;
    bool folderIsFile;
    std::string expected;  // with SRC and DIR for the test's paths
  } cases[] = {
      {"source missing", false, true, false, "open SRC: No such file or directory"},
      {"source unreadable as a file", true, false, false, "read SRC: Is a directory"},
      {"a file where the folder goes", false, false, true, "mkdir DIR/in: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string src = dir / "src";
    if (c.srcIsFolder) {
      ASSERT_EQ(mkdir(src.c_str(), 0755), 0);
    }
    if (!c.srcIsFolder && !c.srcMissing) writeFile(src, "new");
    std::string dst = dir / "in/dst";
    if (c.folderIsFile) {
      writeFile(dir / "in", "a file");
    } else {
      ASSERT_EQ(mkdir((dir / "in").c_str(), 0755), 0);
      writeFile(dst, "earlier");
      chmod(dst.c_str(), 0700);
    }
    Status err = copyFile(src, dst, 0755);
    ASSERT_NE(err, std::nullopt);
    EXPECT_EQ(err->message, substitute(substitute(c.expected, "SRC", src), "DIR", dir.path));
    if (!c.folderIsFile) {
      EXPECT_EQ(readFile(dst), "earlier");
      EXPECT_EQ(modeOf(dst), 0700u);
      EXPECT_EQ(entries(dir / "in"), std::vector<std::string>{"dst"});
    }
  }
}

// A write that fails after part of the file went out: a file-size limit stops
// the copy at 64 KiB in a child process, so the test's own process keeps its limits.
TEST(InstallCopy, WriteFailingHalfWayKeepsTheEarlierFile) {
  TempDir dir;
  const std::string src = dir / "src", dst = dir / "dst";
  writeFile(src, std::string(1 << 20, 'n'));
  writeFile(dst, "earlier");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1 << 16, 1 << 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    Status err = copyFile(src, dst, 0755);
    _exit(err && err->message.find(": File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy did not fail as meant";
  EXPECT_EQ(readFile(dst), "earlier");
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"dst", "src"}));
}

// Writing into a running executable fails on Linux (ETXTBSY) and, on macOS,
// kills the program when its pages change; a copy by rename does neither.
TEST(InstallCopy, TargetThatIsRunningKeepsRunning) {
  // A copy of a program the tests build, not of a system one: macOS kills a
  // copy of its own platform binaries that runs from elsewhere.
  TempDir dir;
  const std::string running = dir / "sleeper";
  writeFile(running, readFile(CORVALITH_LAUNCH_PROBE));
  chmod(running.c_str(), 0755);
  writeFile(dir / "new", "replacement");
  pid_t pid;
  char arg0[] = "sleeper";
  char* argv[] = {arg0, nullptr};
  std::string probeDir = "CORVALITH_PROBE_DIR=" + dir.path;
  std::string hold = "CORVALITH_PROBE_HOLD=" + (dir / "release");
  char* envp[] = {probeDir.data(), hold.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, running.c_str(), nullptr, nullptr, argv, envp), 0);
  ASSERT_TRUE(waitProbeRecord(dir / "sleeper.rec").found) << "the copy did not start";

  EXPECT_EQ(errText(copyFile(dir / "new", running, 0755)), "");
  EXPECT_EQ(readFile(running), "replacement");
  usleep(100 * 1000);
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the running program ended";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}
