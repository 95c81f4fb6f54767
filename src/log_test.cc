#include "log.h"

#include <gtest/gtest.h>

#include "support.h"

TEST(Log, OneLinePerMessageWithArgumentsUnchanged) {
  TempDir dir;
  Config cfg;
  cfg.LogFile = dir / "sub/bridge.log";
  writeFile(dir / "keep.log", "");
  setupLogging(cfg, dir.path);
  logLine("first");
  logLine("ends with a line feed\n");
  logLine("holds a\nline feed");
  std::vector<std::string> want{"first", "ends with a line feed", "holds a", "BAD: line feed"};
  EXPECT_EQ(logMessages(cfg.LogFile), want);
  std::string text = readFile(cfg.LogFile);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
}
