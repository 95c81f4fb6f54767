// The bundle platforms' installed slicers: the application table, each path
// and then the user's copy under HOME/Applications, probed under a HOME of the
// test's own. Nothing is ever created under /Applications.
#include "platform/bundle/installed_slicer_bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installed_slicer.h"
#include "support.h"

namespace {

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

TEST(InstalledSlicerBundle, ApplicationTable) {
  if (applicationsPresent()) GTEST_SKIP() << "installed applications would answer first";
  const std::string kApps = "HOME/Applications/";
  struct Case {
    const char* name;
    std::string id;
    std::vector<std::string> installed;  // under HOME/Applications; "->x" makes a broken link
    std::string want;                    // "HOME" is replaced by the test's home
  } cases[] = {
      {"table through the user's Applications",
       "bambustudio",
       {"BambuStudio.app"},
       kApps + "BambuStudio.app"},
      {"second table path through the user's copy",
       "prusaslicer",
       {"Original Prusa Drivers/PrusaSlicer.app"},
       kApps + "Original Prusa Drivers/PrusaSlicer.app"},
      {"first table path wins over the second",
       "prusaslicer",
       {"Original Prusa Drivers/PrusaSlicer.app", "PrusaSlicer.app"},
       kApps + "PrusaSlicer.app"},
      {"older Cura spelling", "cura", {"Ultimaker Cura.app"}, kApps + "Ultimaker Cura.app"},
      {"broken link is not installed", "orcaslicer", {"OrcaSlicer.app->gone"}, ""},
      {"unknown id", "fancy", {"Fancy.app"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    ScopedEnv scoped({{"HOME", home.path}});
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
    std::string want = c.want;
    if (want.rfind("HOME/", 0) == 0) want = home.path + want.substr(4);
    EXPECT_EQ(findInstalledSlicer(c.id), want);
  }
}

TEST(InstalledSlicerBundle, HomeUnsetProbesOnlyTheTable) {
  if (applicationsPresent()) GTEST_SKIP() << "installed applications would answer first";
  TempDir home;
  makeBundle(home / "Applications/OrcaSlicer.app");
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv env({{"HOME", value}});
    EXPECT_EQ(findInstalledSlicer("orcaslicer"), "");
  }
}

// findMacCommand over tables of the test's own: folders in a temporary folder
// stand for installed bundles, and a path under /Applications with a name that
// is never installed ("A/") shows where the user's copy is probed in the order.
TEST(InstalledSlicerBundle, FindMacCommand) {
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
