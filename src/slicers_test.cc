// Slicer id to command: the order settings, environment, installed application,
// the id's normalising, and the probing of application folders under a HOME of
// the test's own. Nothing is ever created under /Applications.
#include "slicers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "platform/bundle/installed_slicer_bundle.h"
#include "support.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// Makes path and its parents as folders, the way a bundle is installed.
void makeBundle(const std::string& path) {
  for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
    mkdir(path.substr(0, at).c_str(), 0755);
  }
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

bool applicationsPresent() {
  struct stat st;
  return stat("/Applications", &st) == 0;
}

TEST(Slicers, ResolutionOrder) {
  if (applicationsPresent()) GTEST_SKIP() << "installed applications would answer first";
  const std::string kApps = "HOME/Applications/";
  struct Case {
    const char* name;
    std::string id;
    std::map<std::string, SlicerConfig> settings;
    Env env;
    std::vector<std::string> installed;  // under HOME/Applications; "->x" makes a broken link
    std::string wantCmd;                 // "HOME" is replaced by the test's home
    std::vector<std::string> wantArgs;
  } cases[] = {
      {"empty id reads nothing",
       "",
       {{"", {"/s/x", {}}}},
       {{"CORVALITH_SLICER_", "/e/x"}},
       {},
       "",
       {}},
      {"other in any case and blanks reads nothing",
       " OTHER\t",
       {{"other", {"/s/o", {}}}},
       {{"CORVALITH_SLICER_OTHER", "/e/o"}},
       {},
       "",
       {}},
      {"settings beat the environment and the table",
       " BambuStudio ",
       {{"bambustudio", {"/opt/b s", {"--a", "b c"}}}},
       {{"CORVALITH_SLICER_BAMBUSTUDIO", "/e/b"}},
       {"BambuStudio.app"},
       "/opt/b s",
       {"--a", "b c"}},
      {"environment beats the table",
       "bambustudio",
       {},
       {{"CORVALITH_SLICER_BAMBUSTUDIO", "/e/b"}},
       {"BambuStudio.app"},
       "/e/b",
       {}},
      {"table through the user's Applications",
       "BAMBUSTUDIO",
       {},
       {},
       {"BambuStudio.app"},
       kApps + "BambuStudio.app",
       {}},
      {"settings key in capitals never matches",
       "bambustudio",
       {{"BambuStudio", {"/s/b", {}}}},
       {},
       {},
       "",
       {}},
      {"empty settings command passed over, its args unused",
       "orcaslicer",
       {{"orcaslicer", {"", {"--x"}}}},
       {{"CORVALITH_SLICER_ORCASLICER", " /e/o\t"}},
       {},
       "/e/o",
       {}},
      {"settings command of blanks is used as it stands",
       "orcaslicer",
       {{"orcaslicer", {"  ", {" a "}}}},
       {{"CORVALITH_SLICER_ORCASLICER", "/e/o"}},
       {},
       "  ",
       {" a "}},
      {"environment of blanks counts as unset",
       "orcaslicer",
       {},
       {{"CORVALITH_SLICER_ORCASLICER", " \t\n"}},
       {"OrcaSlicer.app"},
       kApps + "OrcaSlicer.app",
       {}},
      {"environment value is never split",
       "orcaslicer",
       {},
       {{"CORVALITH_SLICER_ORCASLICER", "/Apps/Orca Slicer.app --flag"}},
       {},
       "/Apps/Orca Slicer.app --flag",
       {}},
      {"dashes become underscores in the variable",
       "anycubic-slicer-next",
       {},
       {{"CORVALITH_SLICER_ANYCUBIC_SLICER_NEXT", "/e/a"}},
       {"AnycubicSlicerNext.app"},
       "/e/a",
       {}},
      {"dashed id misses the table",
       "anycubic-slicer-next",
       {},
       {},
       {"AnycubicSlicerNext.app"},
       "",
       {}},
      {"dots stay in the variable",
       "my.slicer",
       {},
       {{"CORVALITH_SLICER_MY.SLICER", "/e/m"}},
       {},
       "/e/m",
       {}},
      {"sharp s has no capital in the variable",
       "stra\u00dfe",
       {},
       {{"CORVALITH_SLICER_STRA\u00dfE", "/e/s"}, {"CORVALITH_SLICER_STRA\u1e9eE", "/e/wrong"}},
       {},
       "/e/s",
       {}},
      {"an id with = names no variable",
       "a=b",
       {},
       {{"CORVALITH_SLICER_A", "B=/e/prefix"}},  // reads, to getenv, as A=B set to /e/prefix
       {},
       "",
       {}},
      {"second table path through the user's copy",
       "prusaslicer",
       {},
       {},
       {"Original Prusa Drivers/PrusaSlicer.app"},
       kApps + "Original Prusa Drivers/PrusaSlicer.app",
       {}},
      {"first table path wins over the second",
       "prusaslicer",
       {},
       {},
       {"Original Prusa Drivers/PrusaSlicer.app", "PrusaSlicer.app"},
       kApps + "PrusaSlicer.app",
       {}},
      {"older Cura spelling",
       "cura",
       {},
       {},
       {"Ultimaker Cura.app"},
       kApps + "Ultimaker Cura.app",
       {}},
      {"broken link is not installed", "orcaslicer", {}, {}, {"OrcaSlicer.app->gone"}, "", {}},
      {"unknown id", "fancy", {}, {}, {"Fancy.app"}, "", {}},
  };
  // Every variable any row sets starts unset in every row.
  Env cleared;
  for (const Case& c : cases) {
    for (const auto& kv : c.env) cleared[kv.first] = std::nullopt;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    Env env = cleared;
    for (const auto& kv : c.env) env[kv.first] = kv.second;
    env["HOME"] = home.path;
    ScopedEnv scoped(env);
    for (const std::string& app : c.installed) {
      std::string path = home / "Applications/" + app;
      size_t arrow = path.find("->");
      if (arrow == std::string::npos) {
        makeBundle(path);
      } else {
        makeBundle(home / "Applications");
        ASSERT_EQ(symlink((home / path.substr(arrow + 2)).c_str(), path.substr(0, arrow).c_str()),
                  0);
      }
    }
    Config cfg;
    cfg.Slicers = c.settings;
    SlicerConfig got = resolveSlicerCommand(c.id, cfg);
    std::string want = c.wantCmd;
    if (want.rfind("HOME/", 0) == 0) want = home.path + want.substr(4);
    EXPECT_EQ(got.Command, want);
    EXPECT_EQ(got.Args, c.wantArgs);
  }
}

TEST(Slicers, HomeUnsetProbesOnlyTheTable) {
  if (applicationsPresent()) GTEST_SKIP() << "installed applications would answer first";
  TempDir home;
  makeBundle(home / "Applications/OrcaSlicer.app");
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv env({{"HOME", value}, {"CORVALITH_SLICER_ORCASLICER", std::nullopt}});
    EXPECT_EQ(resolveSlicerCommand("orcaslicer", Config{}).Command, "");
  }
}

// findMacCommand over tables of the test's own: folders in a temporary folder
// stand for installed bundles, and a path under /Applications with a name that
// is never installed ("A/") shows where the user's copy is probed in the order.
TEST(Slicers, FindMacCommand) {
  struct Case {
    const char* name;
    std::optional<std::string> home;     // "H" is the test's home
    std::vector<std::string> table;      // "T" is a temporary folder
    std::vector<std::string> installed;  // "x->y" makes a link at x to y
    std::string want;
  } cases[] = {
      {"first installed path in table order",
       "H",
       {"T/a.app", "T/b.app"},
       {"T/a.app", "T/b.app"},
       "T/a.app"},
      {"later path when the first is missing", "H", {"T/a.app", "T/b.app"}, {"T/b.app"}, "T/b.app"},
      {"user's copy before the next table path",
       "H",
       {"A/Prusa.app", "T/Drivers/Prusa.app"},
       {"H/Applications/A/Prusa.app", "T/Drivers/Prusa.app"},
       "H/Applications/A/Prusa.app"},
      {"HOME unset: no user's copy",
       std::nullopt,
       {"A/Prusa.app", "T/Drivers/Prusa.app"},
       {"H/Applications/A/Prusa.app", "T/Drivers/Prusa.app"},
       "T/Drivers/Prusa.app"},
      {"HOME empty: no user's copy", "", {"A/Prusa.app"}, {"H/Applications/A/Prusa.app"}, ""},
      {"HOME with a trailing slash joins cleanly",
       "H/",
       {"A/Prusa.app"},
       {"H/Applications/A/Prusa.app"},
       "H/Applications/A/Prusa.app"},
      {"only /Applications paths have a user's copy", "H", {"T/x.app"}, {"HT/x.app"}, ""},
      {"a link to an installed bundle counts",
       "H",
       {"T/link.app"},
       {"T/real.app", "T/link.app->T/real.app"},
       "T/link.app"},
      {"a broken link does not", "H", {"T/link.app"}, {"T/link.app->T/gone.app"}, ""},
      {"an empty list finds nothing", "H", {}, {"T/a.app"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    const std::string tmp = root / "t", home = root / "h";
    // The temporary folder's unique name, which no /Applications holds.
    const std::string unique = root.path.substr(root.path.rfind('/') + 1);
    // Markers only at the front, so a random folder name can never read as one.
    auto expand = [&](std::string s) {
      size_t a = s.find("Applications/A/");
      if (a != std::string::npos) s.replace(a, 15, "Applications/" + unique + "/");
      if (s.rfind("A/", 0) == 0) return "/Applications/" + unique + s.substr(1);
      std::string out;
      if (s.rfind("H", 0) == 0) {
        out = home;
        s.erase(0, 1);
      }
      if (s.rfind("T/", 0) == 0) {
        out += tmp;
        s.erase(0, 1);
      }
      return out + s;
    };
    mkdir(tmp.c_str(), 0755);
    mkdir(home.c_str(), 0755);
    for (const std::string& item : c.installed) {
      size_t arrow = item.find("->");
      if (arrow == std::string::npos) {
        makeBundle(expand(item));
      } else {
        ASSERT_EQ(
            symlink(expand(item.substr(arrow + 2)).c_str(), expand(item.substr(0, arrow)).c_str()),
            0);
      }
    }
    std::vector<std::string> paths;
    for (const std::string& p : c.table) paths.push_back(expand(p));
    AppTable table{{"prusaslicer", paths}};
    ScopedEnv env({{"HOME", c.home ? std::optional(expand(*c.home)) : std::nullopt}});
    EXPECT_EQ(findMacCommand("prusaslicer", table), c.want.empty() ? "" : expand(c.want));
    EXPECT_EQ(findMacCommand("PrusaSlicer", table), "") << "the id is compared exactly";
  }
}

}  // namespace
