// The freedesktop platform's installed slicers: the desktop ids of each slicer
// in the table's order, looked up in a data home and data folder of the test's
// own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "installed_slicer.h"
#include "support.h"

namespace {

TEST(InstalledSlicerFreedesktop, DesktopIdTable) {
  struct Case {
    const char* name;
    std::string id;
    // Entries to write as "FOLDER/name": "USER" for the data home under HOME,
    // "SYSTEM" for XDG_DATA_DIRS; "x->y" makes a link at x to y; "x!" an entry
    // whose program is gone (a deleted AppImage).
    std::vector<std::string> entries;
    std::string want;  // in the same form, or "" for none
    bool home = true;  // false: HOME unset
  } cases[] = {
      {"Flathub id in the user's data home",
       "bambustudio",
       {"USER/com.bambulab.BambuStudio.desktop"},
       "USER/com.bambulab.BambuStudio.desktop"},
      {"later id when the first is missing",
       "prusaslicer",
       {"SYSTEM/PrusaSlicer.desktop"},
       "SYSTEM/PrusaSlicer.desktop"},
      {"first id wins over the second, wherever each is",
       "prusaslicer",
       {"USER/PrusaSlicer.desktop", "SYSTEM/com.prusa3d.PrusaSlicer.desktop"},
       "SYSTEM/com.prusa3d.PrusaSlicer.desktop"},
      {"older OrcaSlicer id",
       "orcaslicer",
       {"SYSTEM/io.github.softfever.OrcaSlicer.desktop"},
       "SYSTEM/io.github.softfever.OrcaSlicer.desktop"},
      {"broken link is not installed",
       "orcaslicer",
       {"SYSTEM/com.orcaslicer.OrcaSlicer.desktop->SYSTEM/gone.desktop"},
       ""},
      {"an entry whose program is gone: the next id",
       "prusaslicer",
       {"USER/com.prusa3d.PrusaSlicer.desktop!", "SYSTEM/PrusaSlicer.desktop"},
       "SYSTEM/PrusaSlicer.desktop"},
      {"unknown id", "fancy", {"SYSTEM/fancy.desktop"}, ""},
      {"the id is compared exactly", "PrusaSlicer", {"SYSTEM/PrusaSlicer.desktop"}, ""},
      {"HOME unset: no data home",
       "bambustudio",
       {"USER/com.bambulab.BambuStudio.desktop"},
       "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir box;
    const std::string home = box / "home";
    auto expand = [&](std::string s) {
      if (s.rfind("USER/", 0) == 0) return home + "/.local/share/applications" + s.substr(4);
      if (s.rfind("SYSTEM/", 0) == 0) return box / "system/applications" + s.substr(6);
      return s;
    };
    std::filesystem::create_directories(expand("USER/"));
    std::filesystem::create_directories(expand("SYSTEM/"));
    for (const std::string& e : c.entries) {
      size_t arrow = e.find("->");
      if (e.back() == '!') {
        writeFile(expand(e.substr(0, e.size() - 1)),
                  "[Desktop Entry]\nType=Application\nName=S\nExec=/gone/S.AppImage %F\n");
      } else if (arrow == std::string::npos) {
        writeFile(expand(e), "[Desktop Entry]\nType=Application\nName=S\nExec=sh %F\n");
      } else {
        ASSERT_EQ(symlink(expand(e.substr(arrow + 2)).c_str(), expand(e.substr(0, arrow)).c_str()),
                  0);
      }
    }
    ScopedEnv env({{"HOME", c.home ? std::optional(home) : std::nullopt},
                   {"XDG_DATA_HOME", std::nullopt},
                   {"XDG_DATA_DIRS", box / "system"}});
    EXPECT_EQ(findInstalledSlicer(c.id), c.want.empty() ? "" : expand(c.want));
  }
}

}  // namespace
