// Opening a file in its default application on the bundle platforms: `open`
// with the file, found through PATH, waited for as a broker. A recording probe
// or a shell script stands in for `open`; no real one runs.
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_broker.h"
#include "launcher.h"
#include "probe_record.h"
#include "support.h"

namespace {

using Args = std::vector<std::string>;

TEST(OpenerBundle, OpenWithDefault) {
  struct Case {
    const char* name;
    bool openOnPath;
    std::string fake;  // the script standing in for `open`, or "" for the probe
    std::string file;
    std::string error;  // the error, or "" when the probe runs with want
    Args want;
  } cases[] = {
      {"the file as one argument", true, "", "/d/a b.3mf", "", {"/d/a b.3mf"}},
      {"a file starting with dash is no option", true, "", "-a.3mf", "", {"./-a.3mf"}},
      {"open missing from PATH",
       false,
       "",
       "/d/m.stl",
       R"(exec: "open": executable file not found in $PATH)",
       {}},
      {"open fails with a message",
       true,
       "echo \"The file $1 does not exist.\" >&2; echo 'usage: open ...' >&2; exit 1",
       "/d/m.stl",
       "open: open: The file /d/m.stl does not exist.",
       {}},
      {"open fails silently", true, "exit 3", "/d/m.stl", "open: open: exit status 3", {}},
      {"open dies by a signal",
       true,
       "kill -KILL $$",
       "/d/m.stl",
       "open: open: killed by signal " + std::to_string(SIGKILL),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string bin = dir / "bin", rec = dir / "rec";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(rec.c_str(), 0755), 0);
    if (c.fake.empty()) {
      ASSERT_EQ(symlink(CORVALITH_LAUNCH_PROBE, (bin + "/open").c_str()), 0);
    } else {
      writeBroker(bin + "/open", c.fake);
    }
    ScopedEnv env({{"PATH", c.openOnPath ? bin : dir / "elsewhere"},
                   {"CORVALITH_PROBE_DIR", rec},
                   {"CORVALITH_PROBE_HOLD", std::nullopt}});
    Status started = openWithDefault(c.file);
    if (!c.error.empty()) {
      ASSERT_TRUE(started);
      EXPECT_EQ(started->message, c.error);
      if (c.fake.empty()) {
        EXPECT_FALSE(waitProbeRecord(rec + "/open.rec", 300).found);
      }
      continue;
    }
    ASSERT_FALSE(started) << started->message;
    // Written before the call returned: `open` is waited for.
    ProbeRecord r = waitProbeRecord(rec + "/open.rec", 0);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.argv0, "open");
    EXPECT_EQ(r.args, c.want);
  }
}

}  // namespace
