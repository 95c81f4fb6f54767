// Installed slicers as macOS application bundles, from the built-in table.
#include "platform/bundle/installed_slicer_bundle.h"

#include <string>

#include "env.h"
#include "file_paths.h"
#include "installed_slicer.h"
#include "naming.h"
#include "text.h"

const AppTable& macCandidates() {
  static const AppTable table = {
      {"bambustudio", {"/Applications/BambuStudio.app"}},
      {"orcaslicer", {"/Applications/OrcaSlicer.app"}},
      {"prusaslicer",
       {"/Applications/PrusaSlicer.app", "/Applications/Original Prusa Drivers/PrusaSlicer.app"}},
      // Both spellings occur: the vendor changed the case of the M between releases.
      {"cura", {"/Applications/UltiMaker Cura.app", "/Applications/Ultimaker Cura.app"}},
      {"anycubicslicernext",
       {"/Applications/AnycubicSlicerNext.app", "/Applications/Anycubic Slicer Next.app"}},
  };
  return table;
}

std::string findMacCommand(std::string_view slicerID, const AppTable& table) {
  auto it = table.find(std::string(slicerID));
  if (it == table.end()) return "";
  std::string home = envValue("HOME").value_or("");
  for (const std::string& path : it->second) {
    if (fileExists(path)) return path;
    // A user without admin rights installs applications in ~/Applications.
    if (!home.empty() && hasPrefix(path, "/Applications/")) {
      std::string userCopy = joinPath(home, path);
      if (fileExists(userCopy)) return userCopy;
    }
  }
  return "";
}

std::string findInstalledSlicer(std::string_view slicerID) {
  return findMacCommand(slicerID, macCandidates());
}
