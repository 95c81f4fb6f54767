#include "file_paths.h"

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

TEST(Paths, MkdirAllCreatesParentsAndNamesTheBlockingFile) {
  TempDir dir;
  EXPECT_FALSE(mkdirAll(dir / "a/b/c", 0755));
  EXPECT_FALSE(mkdirAll(dir / "a/b/c", 0755));  // existing is fine
  writeFile(dir / "file", "x");
  Status err = mkdirAll(dir / "file/sub", 0755);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "mkdir " + dir.path + "/file: Not a directory");
}
