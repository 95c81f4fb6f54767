// The program's version as --version shows it: the project's release number
// and, for a build from a git tree that is not at that release's tag, what
// `git describe` said of the tree. Pure functions over text; the build writes
// buildVersion() (build_version.cc in the build folder).
#pragma once

#include <string>
#include <string_view>

struct BuildVersion {
  std::string_view Version;   // the project's release number, "1.0.0"
  std::string_view Describe;  // `git describe` of the source tree, or empty
};

// What this build was made from, as the build found it.
BuildVersion buildVersion();

// "corvalith-bridge 1.0.0", with " (<describe>)" after it unless the tree was
// exactly at the tag "v1.0.0" or no description was had.
std::string versionLine(const BuildVersion& version);
