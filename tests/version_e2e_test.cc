// --version through the built executable: the version line on standard output,
// exit status 0, and neither the settings nor the log touched, on every platform.
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

namespace {

std::set<std::string> treeOf(const std::string& root) {
  std::set<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    paths.insert(entry.path().string());
  }
  return paths;
}

TEST(Version, PrintsTheVersionAndTouchesNothing) {
  TempDir home;
  // Settings in both platforms' folders, each naming a log of its own: a run
  // that read them would make that file.
  const std::string log = home / "named.log";
  const std::string config =
      R"({"log_file": ")" + log + R"(", "download_dir": ")" + (home / "downloads") + R"("})";
  for (const char* dir :
       {"Library", "Library/Application Support", "Library/Application Support/corvalith-bridge",
        ".config", ".config/corvalith-bridge"}) {
    std::filesystem::create_directory(home / dir);
  }
  writeFile(home / "Library/Application Support/corvalith-bridge/config.json", config);
  writeFile(home / ".config/corvalith-bridge/config.json", config);
  const std::set<std::string> before = treeOf(home.path);

  for (const char* arg : {"--version", " --version\t"}) {
    RunOptions options;
    options.env = {{"HOME", home.path},
                   {"PATH", home / "bin"},
                   {"XDG_CONFIG_HOME", std::nullopt},
                   {"XDG_STATE_HOME", std::nullopt},
                   {"XDG_DATA_HOME", std::nullopt},
                   {"TMPDIR", home / "tmp"}};
    options.deadlineMs = 10000;
    RunResult r =
        runBridge({arg, "corvalith://open?url=http%3A%2F%2F127.0.0.1%3A1%2Fa.stl"}, options);
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_EQ(r.err, "") << arg;
    // The release's own build says its number; any other build from git
    // adds the description of its tree in brackets.
    const std::regex line(
        "corvalith-bridge " +
        std::regex_replace(std::string(CORVALITH_PROJECT_VERSION), std::regex("\\."), "\\.") +
        "( \\([A-Za-z0-9._+-]+\\))?\n");
    EXPECT_TRUE(std::regex_match(r.out, line)) << arg << ": " << r.out;
  }
  EXPECT_EQ(treeOf(home.path), before) << "--version must read no settings and write no log";
}

}  // namespace
