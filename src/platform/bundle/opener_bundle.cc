// Opening on macOS, and on the posix platform that keeps macOS's rules: `open`
// with the file; every slicer command is an ordinary program (bundles go through
// `open -a` on every platform, in launcher.cc).
#include "opener.h"

ProgramCall defaultOpenCall(const std::string& file) {
  return {"open", {file}};
}

std::optional<ProgramCall> platformLaunchCall(std::string_view, const std::string&) {
  return std::nullopt;
}
