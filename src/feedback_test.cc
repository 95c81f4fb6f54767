// The texts of progress and failure, and when progress is due.
#include "feedback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

// Rows sit on both sides of each rounding edge: 99949 keeps its decimal and 99950 loses it, 999499
// stays in kB and 999500 moves to MB. For 199999999 of 200000000 the text rounds up to the total
// while the share truncates to 99.
TEST(Feedback, ProgressTexts) {
  struct Case {
    uint64_t received;
    std::optional<uint64_t> total;
    const char* text;
    // Nothing when the total is unknown or 0; 250 of 200 is held at 100.
    std::optional<int> percent;
  } cases[] = {
      {0, std::nullopt, "0 bytes", std::nullopt},
      {1, 10, "1 byte of 10 bytes", 10},
      {999, std::nullopt, "999 bytes", std::nullopt},
      {1000, 2000, "1.0 kB of 2.0 kB", 50},
      {1049, 0, "1.0 kB of 0 bytes", std::nullopt},
      {99949, std::nullopt, "99.9 kB", std::nullopt},
      {99950, std::nullopt, "100 kB", std::nullopt},
      {999499, std::nullopt, "999 kB", std::nullopt},
      {999500, std::nullopt, "1.0 MB", std::nullopt},
      {999950, std::nullopt, "1.0 MB", std::nullopt},
      {3400000, 200000000, "3.4 MB of 200 MB", 1},
      {199999999, 200000000, "200 MB of 200 MB", 99},
      {250, 200, "250 bytes of 200 bytes", 100},
      {5000000000, std::nullopt, "5.0 GB", std::nullopt},
  };
  for (const Case& c : cases) {
    DownloadProgress p{"cube.stl", c.received, c.total};
    SCOPED_TRACE(c.text);
    EXPECT_EQ(progressText(p), c.text);
    EXPECT_EQ(progressPercent(p), c.percent);
    EXPECT_EQ(progressTitle(p), "Downloading cube.stl");
  }
}

// Empty paths must add no line, not even a bare label; given both, the kept file comes before the
// log.
TEST(Feedback, FailureTexts) {
  FailureNotice bare{"example.test", "download failed: 404 Not Found", "", ""};
  EXPECT_EQ(failureTitle(bare), "Could not open example.test");
  EXPECT_EQ(failureBody(bare), "download failed: 404 Not Found");
  FailureNotice kept{"cube.stl", "save file: File too large", "/d/cube.stl", "/l/bridge.log"};
  EXPECT_EQ(failureBody(kept), "save file: File too large\nKept: /d/cube.stl\nLog: /l/bridge.log");
}

TEST(Feedback, ProgressIsDueAfterASecondThenOnceASecond) {
  using std::chrono::milliseconds;
  // Time is passed in, so the test needs no sleeping.
  const ProgressPacer::Clock::time_point t0{};
  // One pacer runs through all steps, so their order matters: the showing at 1000 refuses 1500 and
  // 1999, and the gap from 2000 to 5000 earns one showing, not three.
  ProgressPacer pacer{t0, std::nullopt};
  struct Step {
    int at;
    bool due;
  } steps[] = {{0, false},    {999, false}, {1000, true}, {1500, false},
               {1999, false}, {2000, true}, {5000, true}, {5001, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    EXPECT_EQ(pacer.due(t0 + milliseconds(s.at)), s.due);
  }
}
