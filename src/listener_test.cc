// Listener mode, the logic half called directly: the callback slot, null and
// copied texts, and links that arrive before the callback is set.
#include "listener.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link_events.h"
#include "log.h"
#include "request.h"
#include "support.h"

namespace {

using Lines = std::vector<std::string>;

// Empties the process-wide slot around each test, as a fresh process has it.
class ListenerLogic : public ::testing::Test {
 protected:
  void SetUp() override { onOpenURLCallback = nullptr; }
  void TearDown() override { onOpenURLCallback = nullptr; }
};

TEST_F(ListenerLogic, StoredCallbackGetsEachTextAsItCame) {
  Lines got;
  onOpenURLCallback = [&](const std::string& raw) { got.push_back(raw); };
  const std::string utf8 = "corvalith://open?filename=W\xC3\xBCrfel.stl";
  goHandleOpenURL("corvalith://open?url=a");
  goHandleOpenURL(" \tcorvalith://open?url=b \r\n");
  goHandleOpenURL(nullptr);
  goHandleOpenURL("");
  goHandleOpenURL(utf8.c_str());
  EXPECT_EQ(got, (Lines{"corvalith://open?url=a", " \tcorvalith://open?url=b \r\n", "", "", utf8}));
}

TEST_F(ListenerLogic, NullLinkIsRejectedLikeAnyMalformedLink) {
  // A text whose UTF-8 form the platform could not give arrives as null.
  Status result;
  onOpenURLCallback = [&](const std::string& raw) { result = handleProtocol(raw, Config{}); };
  goHandleOpenURL(nullptr);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->message, "unexpected scheme: ");
}

TEST_F(ListenerLogic, TextIsCopiedBeforeTheCallbackRuns) {
  // The platform's buffer may change under the handler (a later event reusing
  // it); what the callback holds must not.
  char buffer[] = "corvalith://open?url=first";
  std::string seen;
  onOpenURLCallback = [&](const std::string& raw) {
    std::memcpy(buffer, "XXXXXXXXXX", 10);
    seen = raw;
  };
  goHandleOpenURL(buffer);
  EXPECT_EQ(seen, "corvalith://open?url=first");
}

TEST_F(ListenerLogic, LinkBeforeTheCallbackIsLoggedRedactedAndDropped) {
  TempDir dir;
  Config cfg;
  cfg.LogFile = dir / "bridge.log";
  setupLogging(cfg, dir.path);
  const std::string model = "http://127.0.0.1:1/a.stl";
  struct Case {
    std::string link, shown;
  } cases[] = {
      {"corvalith://open?url=" + percentEncode(model),
       "corvalith://open?url=" + percentEncode(model)},
      {"corvalith://open?url=" + percentEncode(model) + "&token=s3cret",
       "corvalith://open?token=REDACTED&url=" + percentEncode(model)},
      // A token of the download URL inside the link is hidden as well.
      {"corvalith://open?url=" + percentEncode(model + "?token=abc&v=1") + "&filename=x",
       "corvalith://open?filename=x&url=" + percentEncode(model + "?token=REDACTED&v=1")},
      {"corvalith://open?token=t&url=" + percentEncode(model + "?token=abc") +
           "&url=" + percentEncode(model),
       "corvalith://open?token=REDACTED&url=" + percentEncode(model + "?token=REDACTED") +
           "&url=" + percentEncode(model)},
      {"corvalith://open?url=" + percentEncode("http://u:pw@127.0.0.1:1/a.stl"),
       "corvalith://open?url=" + percentEncode("http://u:REDACTED@127.0.0.1:1/a.stl")},
      {"corvalith://open?url=" + percentEncode("http://bad host/a.stl?token=abc"),
       "corvalith://open?url=REDACTED"},
      {"corvalith://op en?token=s3cret", "REDACTED"},
  };
  Lines want;
  for (const auto& c : cases) {
    goHandleOpenURL(c.link.c_str());
    want.push_back("received url before listener ready: " + c.shown);
  }
  // One line per link and nothing else: none of them was handled.
  EXPECT_EQ(logMessages(cfg.LogFile), want);
}

}  // namespace
