#include "slicers.h"

SlicerCommand resolveSlicerCommand(std::string_view, const Config&) { return {}; }
const AppTable& macCandidates() {
  static const AppTable table;
  return table;
}
std::string findMacCommand(std::string_view, const AppTable&) { return ""; }
