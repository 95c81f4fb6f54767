#include "log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "text.h"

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

// A pipe takes only the start of a line longer than it holds, without its line
// feed; the entry after it must not continue that line. The reader takes
// nothing until the long line has been written, then everything.
TEST(Log, AnEntryAfterALinePartlyTakenByAFifoStartsALineOfItsOwn) {
  TempDir dir;
  TestFifo fifo(dir / "log.fifo", true);
  // The log is the process's: it goes back to a file before the reader closes,
  // so that no later line in this process writes to a FIFO without one.
  struct BackToAFile {
    TempDir dir;
    ~BackToAFile() {
      Config cfg;
      cfg.LogFile = dir / "after.log";
      setupLogging(cfg, dir.path);
    }
  } restore;
  Config cfg;
  cfg.LogFile = fifo.path;
  setupLogging(cfg, dir.path);
  ASSERT_EQ(logFile(), fifo.path);

  const std::string link = "corvalith://open?file=http://127.0.0.1/" + std::string(100 << 10, 'a');
  logLine("open request url=%s", {link});
  const std::string first = fifo.drain();
  ASSERT_FALSE(first.empty());
  ASSERT_LT(first.size(), link.size()) << "the pipe took the whole line";
  ASSERT_NE(first.back(), '\n');
  logLine("error: %v", {"the second entry"});
  logLine("third");
  const std::string text = first + fifo.drain();

  writeFile(dir / "got.log", text);
  std::vector<std::string> got = logMessages(dir / "got.log");
  ASSERT_EQ(got.size(), 3u) << text.substr(first.size() - 20);
  EXPECT_TRUE(hasPrefix(got[0], "open request url=corvalith://open?file=")) << got[0].substr(0, 60);
  EXPECT_EQ(got[1], "error: the second entry");
  EXPECT_EQ(got[2], "third");
  EXPECT_EQ(text.back(), '\n');
}
