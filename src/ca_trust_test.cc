// The subject-hash names of OpenSSL's CA folders, and the check that a folder
// holds any, which decides whether a download goes through the folder at all.
#include "ca_trust.h"

#include <unistd.h>

#include <gtest/gtest.h>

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
