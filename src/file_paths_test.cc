#include "file_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

TEST(Paths, CleanAndJoinAreLexical) {
  struct Case {
    std::string a, b, want;
  } cases[] = {
      {"/Users/me/", "corvalith-bridge", "/Users/me/corvalith-bridge"},
      {"/tmp//x/./", "y", "/tmp/x/y"},
      {"/a/b", "../c", "/a/c"},
      {"/", "../x", "/x"},
      {"a", "../../b", "../b"},
      {"", "name", "name"},
      {"dir", "", "dir"},
      {"", "", "."},
      {".", ".", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(joinPath(c.a, c.b), c.want) << c.a << " + " << c.b;
  EXPECT_EQ(cleanPath(""), ".");
  EXPECT_EQ(cleanPath("//"), "/");
  EXPECT_EQ(dirName("bridge.log"), ".");
  EXPECT_EQ(dirName("/a/b//c"), "/a/b");
  EXPECT_EQ(dirName("/x"), "/");
}

TEST(Paths, BaseNameIsTheLastElement) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"/files/cube.stl", "cube.stl"},
      {"cube.stl", "cube.stl"},
      {"/a/b//", "b"},  // trailing separators do not count
      {"", "."},
      {"///", "/"},
      {"/a/..", ".."},  // not cleaned
      {"a b/c d", "c d"},
  };
  for (const auto& c : cases) EXPECT_EQ(baseName(c.in), c.want) << c.in;
}

// Each case in a fresh folder: what mkdirAll gives (DIR/ stands for the folder)
// and which paths exist afterwards.
TEST(Paths, MkdirAll) {
  // 50,000 elements, 100 kB: far past any path the system takes, and deep
  // enough to exhaust the stack of a walk that recurses per element.
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += "/d";
  struct Case {
    const char* name;
    std::string path;
    std::string want;  // "" for success
    std::vector<std::string> exist, absent;
  } cases[] = {
      {"parents created", "DIR/a/b/c", "", {"DIR/a/b/c"}, {}},
      {"existing folder, trailing and doubled separators", "DIR/a//b/", "", {"DIR/a/b"}, {}},
      {"relative elements", "DIR/a/../b/./c", "", {"DIR/a", "DIR/b/c"}, {}},
      {"a file in the way is named", "DIR/file/sub", "mkdir DIR/file: Not a directory", {}, {}},
      {"the path itself a file", "DIR/file", "mkdir DIR/file: Not a directory", {}, {}},
      {"a dangling symbolic link", "DIR/dangling/sub", "mkdir DIR/dangling: File exists", {}, {}},
      {"a symbolic link to a folder is followed", "DIR/linked/sub", "", {"DIR/a/sub"}, {}},
      {"a path longer than the system takes, nothing created",
       "DIR/x" + deep,
       "mkdir DIR/x" + deep + ": File name too long",
       {},
       {"DIR/x"}},
      {"a NUL is never cut",
       std::string("DIR/nul\0/sub", 12),
       std::string("mkdir DIR/nul\0/sub: Invalid argument", 36),
       {},
       {"DIR/nul"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto expand = [&](std::string s) {
      if (s.compare(0, 4, "DIR/") == 0) s.replace(0, 3, dir.path);
      size_t at = s.find(" DIR/");
      if (at != std::string::npos) s.replace(at + 1, 3, dir.path);
      return s;
    };
    writeFile(dir / "file", "x");
    ASSERT_EQ(symlink((dir / "none").c_str(), (dir / "dangling").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "a").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir / "a").c_str(), (dir / "linked").c_str()), 0);
    Status err = mkdirAll(expand(c.path), 0755);
    EXPECT_EQ(err ? err->message : "", expand(c.want));
    struct stat st;
    for (const std::string& p : c.exist) {
      EXPECT_TRUE(stat(expand(p).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << p;
    }
    for (const std::string& p : c.absent) EXPECT_NE(lstat(expand(p).c_str(), &st), 0) << p;
  }
}
