// Installed slicers as macOS application bundles, from the built-in table.
#include "installed_slicer.h"

#include "slicers.h"

std::string findInstalledSlicer(std::string_view slicerID) {
  return findMacCommand(slicerID, macCandidates());
}
