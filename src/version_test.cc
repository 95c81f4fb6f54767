// The version line: a tree at the release tag, any other described tree, and
// a build with no description (a source archive without git).
#include "version.h"

#include <gtest/gtest.h>

namespace {

TEST(Version, LineNamesTheTreeUnlessAtTheReleaseTag) {
  struct Case {
    BuildVersion version;
    std::string line;
  } cases[] = {
      {{"1.0.0", "v1.0.0"}, "corvalith-bridge 1.0.0"},
      {{"1.0.0", ""}, "corvalith-bridge 1.0.0"},
      {{"1.0.0", "v1.0.0-3-g1a2b3c4"}, "corvalith-bridge 1.0.0 (v1.0.0-3-g1a2b3c4)"},
      {{"1.0.0", "v1.0.0-dirty"}, "corvalith-bridge 1.0.0 (v1.0.0-dirty)"},
      {{"1.0.0", "1a2b3c4"}, "corvalith-bridge 1.0.0 (1a2b3c4)"},
      // Another release's tag is not this one's.
      {{"1.0.0", "v1.0.1"}, "corvalith-bridge 1.0.0 (v1.0.1)"},
      {{"1.0.0", "1.0.0"}, "corvalith-bridge 1.0.0 (1.0.0)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(versionLine(c.version), c.line) << c.version.Describe;
  }
}

}  // namespace
