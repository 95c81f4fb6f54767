// The subject-hash names of OpenSSL's CA folders, the check that a folder
// holds any, which decides whether a download goes through the folder at all,
// and the checks that nothing OpenSSL would open there, or as the bundle,
// could hold it.
#include "ca_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file_paths.h"
#include "support.h"

TEST(CATrust, HashLinkNames) {
  struct Case {
    const char* name;
    bool hashed;
  } cases[] = {
      {"9d04f354.0", true},   {"a94d09e5.12", true},          {"00000000.9", true},
      {"9d04f354", false},    {"9d04f354.", false},           {"9D04F354.0", false},
      {"9d04f35.0", false},   {"9d04f354x0", false},          {"9d04f354.r0", false},
      {"9d04f354.0a", false}, {"ca-certificates.crt", false}, {"", false},
      {"g9d04f35.0", false},  {"ISRG_Root_X1.pem", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isHashLinkName(c.name), c.hashed) << c.name;
}

TEST(CATrust, FolderCountsOnlyWithAHashLink) {
  TempDir dir;
  EXPECT_FALSE(hasHashLinks(dir.path));
  writeFile(dir / "ca-certificates.crt", "");
  writeFile(dir / "Some_Root.pem", "");
  EXPECT_FALSE(hasHashLinks(dir.path));
  ASSERT_EQ(symlink("Some_Root.pem", (dir / "3513523f.0").c_str()), 0);
  EXPECT_TRUE(hasHashLinks(dir.path));
  EXPECT_FALSE(hasHashLinks(dir / "missing"));
}

// Only what OpenSSL would open by name counts: an entry at a hash name that
// stat() reaches must be a regular file through its links; one that stat()
// cannot reach is passed over unopened by OpenSSL too, and other names are
// never opened. A folder that cannot be listed is never vouched for.
TEST(CATrust, HashLinksMustBeRegularFiles) {
  struct Case {
    const char* name;
    const char* entry;  // "file", "link", "dangling", "fifo", "devzero", "folder"
    const char* at;
    bool safe;
  } cases[] = {
      {"a link to a regular file", "link", "3513523f.0", true},
      {"a regular file", "file", "3513523f.1", true},
      {"a dangling link", "dangling", "3513523f.0", true},
      {"a FIFO elsewhere", "fifo", "ca.pem", true},
      {"a FIFO", "fifo", "3513523f.0", false},
      {"/dev/zero", "devzero", "3513523f.0", false},
      {"a folder", "folder", "3513523f.0", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir / "Some_Root.pem", "");
    const std::string at = dir / c.at;
    const std::string entry = c.entry;
    int made = 0;
    if (entry == "file") writeFile(at, "");
    if (entry == "link") made = symlink("Some_Root.pem", at.c_str());
    if (entry == "dangling") made = symlink("missing.pem", at.c_str());
    if (entry == "fifo") made = mkfifo(at.c_str(), 0644);
    if (entry == "devzero") made = symlink("/dev/zero", at.c_str());
    if (entry == "folder") mkdirAll(at, 0755);
    ASSERT_EQ(made, 0) << c.name;
    EXPECT_EQ(hashLinksAreRegularFiles(dir.path), c.safe) << c.name;
  }
  TempDir dir;
  EXPECT_FALSE(hashLinksAreRegularFiles(dir / "missing"));
}

TEST(CATrust, BundleReadsWithoutBlockingOnlyAsARegularFile) {
  TempDir dir;
  writeFile(dir / "bundle.pem", "");
  ASSERT_EQ(symlink("bundle.pem", (dir / "link.pem").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo.pem").c_str(), 0644), 0);
  EXPECT_TRUE(readsWithoutBlocking(dir / "bundle.pem"));
  EXPECT_TRUE(readsWithoutBlocking(dir / "link.pem"));
  EXPECT_TRUE(readsWithoutBlocking(dir / "missing.pem"));
  EXPECT_FALSE(readsWithoutBlocking(dir / "fifo.pem"));
  EXPECT_FALSE(readsWithoutBlocking("/dev/zero"));
  EXPECT_FALSE(readsWithoutBlocking(dir.path));
}
