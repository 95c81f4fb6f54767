// The bundle platforms' per-user folders under HOME's Library, as macOS keeps
// them. (Without a HOME every platform uses the temporary folder: settings_test.cc.)
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support.h"
#include "user_folders.h"

namespace {

TEST(UserFoldersBundle, LibraryFoldersUnderHome) {
  struct Case {
    const char* what;
    EnvChanges env;
    std::string configDir, downloadDir;
  } cases[] = {
      {"HOME set",
       {{"HOME", "/Users/me"}, {"TMPDIR", "/var/t"}},
       "/Users/me/Library/Application Support/corvalith-bridge",
       "/Users/me/Library/Caches/corvalith-bridge"},
      {"HOME with trailing slash",
       {{"HOME", "/Users/me/"}, {"TMPDIR", std::nullopt}},
       "/Users/me/Library/Application Support/corvalith-bridge",
       "/Users/me/Library/Caches/corvalith-bridge"},
      {"HOME is the root",
       {{"HOME", "/"}},
       "/Library/Application Support/corvalith-bridge",
       "/Library/Caches/corvalith-bridge"},
  };
  for (const auto& c : cases) {
    ScopedEnv env(c.env);
    EXPECT_EQ(userSettingsFolder(), c.configDir) << c.what;
    EXPECT_EQ(userLogFile(userSettingsFolder()), c.configDir + "/bridge.log") << c.what;
    EXPECT_EQ(userDownloadFolder(), c.downloadDir) << c.what;
  }
}

}  // namespace
