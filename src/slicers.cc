// Slicer id to command. Reads the settings record, the environment and the
// platform's installed slicers; writes nothing, logs nothing, never fails.
#include "slicers.h"

#include <string>

#include "env.h"
#include "installed_slicer.h"
#include "text.h"

namespace {

// Only "-" is mapped: a user who names a slicer "my.slicer" sets
// CORVALITH_SLICER_MY.SLICER, which a shell cannot export but launchd and env can.
std::string envNameFor(std::string_view id) {
  std::string name(id);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return "CORVALITH_SLICER_" + toUpper(name);
}

}  // namespace

SlicerConfig resolveSlicerCommand(std::string_view slicerID, const Config& cfg) {
  std::string id = toLower(trimSpace(slicerID));
  if (id.empty() || id == "other") return {};

  // Settings are used exactly as written: a command of blanks is the user's choice.
  if (auto it = cfg.Slicers.find(id); it != cfg.Slicers.end() && !it->second.Command.empty()) {
    return {it->second.Command, it->second.Args};
  }

  // One command, never split: an application path often holds blanks.
  // An id with "=" or NUL in it names no variable, and so counts as unset.
  std::string fromEnv = trimSpace(envValue(envNameFor(id)).value_or(""));
  if (!fromEnv.empty()) return {fromEnv, {}};

  return {findInstalledSlicer(id), {}};
}
