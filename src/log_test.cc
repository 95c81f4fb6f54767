#include "log.h"

#include <gtest/gtest.h>

#include "support.h"

TEST(Log, ControlBytesOfAnArgumentBecomeVisibleEscapes) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain text, blanks and % signs", "plain text, blanks and % signs"},
      {"a\nb", "a\\nb"},
      {"a\r\nb", "a\\r\\nb"},
      {"tab\there", "tab\\there"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x01\x0b\x0c\x1b\x1f", "\\x01\\x0b\\x0c\\x1b\\x1f"},
      {"del\x7f", "del\\x7f"},
      {" ~", " ~"},
      {"back\\slash", "back\\slash"},
      {"gr\xc3\xbc\xc3\x9f \xe2\x80\xa8 \xff\x80", "gr\xc3\xbc\xc3\x9f \xe2\x80\xa8 \xff\x80"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeLogText(c.in), c.want) << c.in;
}

TEST(Log, PlaceholdersTakeTheArgumentsInOrder) {
  EXPECT_EQ(formatLogMessage("open request slicer=%s url=%s filename=%s", {"", "u", "m.stl"}),
            "open request slicer= url=u filename=m.stl");
  EXPECT_EQ(formatLogMessage("error: %v", {"unsupported action: \nerror: forged"}),
            "error: unsupported action: \\nerror: forged");
  EXPECT_EQ(formatLogMessage("100%% %s", {"%s"}), "100% %s");
  EXPECT_EQ(formatLogMessage("%s and %s, %d%", {"one"}), "one and %s, %d%");
}

TEST(Log, EveryEntryIsOneLine) {
  TempDir dir;
  Config cfg;
  cfg.LogFile = dir / "sub/bridge.log";
  setupLogging(cfg, dir.path);
  logLine("first");
  logLine("ends with a line feed\n");
  logLine("inserted: %s", {"holds a\nline feed"});
  logLine("inserted at the end: %s", {"line feed\n"});
  std::vector<std::string> want{"first", "ends with a line feed", "inserted: holds a\\nline feed",
                                "inserted at the end: line feed\\n"};
  EXPECT_EQ(logMessages(cfg.LogFile), want);
  std::string text = readFile(cfg.LogFile);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
}
