// Installed slicers as desktop entries, by desktop id in the order of a table
// like the macOS one: Flathub's ids (and older ones), then native packages'.
// The entry's path is the command, so the launcher starts the slicer through
// that entry: its Exec line, Flatpak's file forwarding and AppImage wrappers apply.
// An id whose entry GIO would not start (its program gone, hidden) is not
// installed: the next id is tried, then the default application.
#include <map>
#include <string>
#include <vector>

#include "installed_slicer.h"
#include "platform/freedesktop/desktop_entries_freedesktop.h"

namespace {

const std::map<std::string, std::vector<std::string>>& desktopIds() {
  static const std::map<std::string, std::vector<std::string>> table = {
      {"bambustudio", {"com.bambulab.BambuStudio"}},
      {"orcaslicer",
       {"com.orcaslicer.OrcaSlicer", "io.github.orcaslicer.OrcaSlicer",
        "io.github.softfever.OrcaSlicer"}},
      // Debian's prusa-slicer package installs PrusaSlicer.desktop.
      {"prusaslicer", {"com.prusa3d.PrusaSlicer", "PrusaSlicer"}},
      // Flathub and Debian's cura package share the id.
      {"cura", {"com.ultimaker.cura"}},
      {"anycubicslicernext", {"com.anycubic.AnycubicSlicer"}},
  };
  return table;
}

}  // namespace

std::string findInstalledSlicer(std::string_view slicerID) {
  auto it = desktopIds().find(std::string(slicerID));
  if (it == desktopIds().end()) return "";
  for (const std::string& id : it->second) {
    if (std::string entry = findDesktopEntry(id + ".desktop"); !entry.empty()) return entry;
  }
  return "";
}
