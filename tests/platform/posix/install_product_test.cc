// `corvalith-bridge --install` run by the product itself, with a HOME of the
// test's own: it has no way to run a registration tool other than the system's.
// Built for the posix platform only, where the system's tool is absent; on macOS
// the product's run would register its temporary bundle with Launch Services for
// real.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "support.h"

namespace {

TEST(InstallProduct, IgnoresTheTestToolVariable) {
  TempDir home, tools;
  const std::string tool = tools / "lsregister";
  makeExecutable(tool, "#!/bin/sh\ntouch '" + (tools / "ran") + "'\n");
  RunOptions options;
  options.env["HOME"] = home.path;
  options.env["CORVALITH_TEST_LSREGISTER"] = tool;
  RunResult r = runBridge({"--install"}, options);
  EXPECT_EQ(r.status, 0) << r.out;
  struct stat st;
  EXPECT_EQ(stat((home / "Applications/Corvalith Bridge.app").c_str(), &st), 0);
  EXPECT_NE(stat((tools / "ran").c_str(), &st), 0) << "the product ran the test's tool";
}

}  // namespace
