// Opening on macOS, and on the posix platform that keeps macOS's rules: `open`
// with the file; every slicer command is an ordinary program (bundles go through
// `open -a` on every platform, in launcher.cc).
#include "opener.h"

#include <cerrno>

ProgramCall defaultOpenCall(const std::string& file) {
  return {"open", {file}};
}

Result<std::optional<ProgramCall>> platformLaunchCall(std::string_view, const std::string&) {
  return success(std::optional<ProgramCall>());
}

// No call here names a folder.
int addStartFolder(posix_spawn_file_actions_t*, const char*) {
  return ENOTSUP;
}
