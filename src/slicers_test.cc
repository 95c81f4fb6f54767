// Slicer id to command: the order settings, environment, installed slicer, and
// the id's normalising, on every platform. Which slicers are installed, and
// where, is each platform's own (the installed_slicer tests beside the platform
// files); here a slicer is installed under a HOME of the test's own, and the
// answer expected from that step is the platform's own findInstalledSlicer.
#include "slicers.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "installed_slicer.h"
#include "support.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// Installs the slicer for id under home in each form a desktop platform looks
// for, so that whichever the build is for finds it: an application bundle in
// ~/Applications and a desktop entry in the default data home, whose program
// (sh) is installed, since an entry naming a missing program counts for none.
void installSlicer(const std::string& home, const std::string& id) {
  static const std::map<std::string, std::pair<std::string, std::string>> forms = {
      {"bambustudio", {"BambuStudio.app", "com.bambulab.BambuStudio.desktop"}},
      {"orcaslicer", {"OrcaSlicer.app", "com.orcaslicer.OrcaSlicer.desktop"}},
      {"anycubicslicernext", {"AnycubicSlicerNext.app", "com.anycubic.AnycubicSlicer.desktop"}},
  };
  const auto& [bundle, entry] = forms.at(id);
  std::filesystem::create_directories(home + "/Applications/" + bundle);
  std::filesystem::create_directories(home + "/.local/share/applications");
  writeFile(home + "/.local/share/applications/" + entry,
            "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=sh %f\n");
}

TEST(Slicers, ResolutionOrder) {
  const std::string kInstalled = "INSTALLED ";
  struct Case {
    const char* name;
    std::string id;
    std::map<std::string, SlicerConfig> settings;
    Env env;
    std::vector<std::string> installed;  // slicer ids installed under HOME
    std::string wantCmd;  // "INSTALLED <id>" is what the platform finds installed for id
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
      {"settings beat the environment and the installed slicer",
       " BambuStudio ",
       {{"bambustudio", {"/opt/b s", {"--a", "b c"}}}},
       {{"CORVALITH_SLICER_BAMBUSTUDIO", "/e/b"}},
       {"bambustudio"},
       "/opt/b s",
       {"--a", "b c"}},
      {"environment beats the installed slicer",
       "bambustudio",
       {},
       {{"CORVALITH_SLICER_BAMBUSTUDIO", "/e/b"}},
       {"bambustudio"},
       "/e/b",
       {}},
      {"installed slicer for the id in any case",
       "BAMBUSTUDIO",
       {},
       {},
       {"bambustudio"},
       kInstalled + "bambustudio",
       {}},
      {"settings key in capitals never matches",
       "bambustudio",
       {{"BambuStudio", {"/s/b", {}}}},
       {},
       {},
       kInstalled + "bambustudio",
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
       {"orcaslicer"},
       kInstalled + "orcaslicer",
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
       {"anycubicslicernext"},
       "/e/a",
       {}},
      {"dashed id misses the installed slicer",
       "anycubic-slicer-next",
       {},
       {},
       {"anycubicslicernext"},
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
    env["XDG_DATA_HOME"] = std::nullopt;
    ScopedEnv scoped(env);
    for (const std::string& id : c.installed) {
      installSlicer(home.path, id);
      ASSERT_NE(findInstalledSlicer(id), "") << id << " is not installed for this platform";
    }
    Config cfg;
    cfg.Slicers = c.settings;
    SlicerConfig got = resolveSlicerCommand(c.id, cfg);
    std::string want = c.wantCmd;
    if (want.rfind(kInstalled, 0) == 0) want = findInstalledSlicer(want.substr(kInstalled.size()));
    EXPECT_EQ(got.Command, want);
    EXPECT_EQ(got.Args, c.wantArgs);
  }
}

}  // namespace
