// The version line: a release build says only its number, any other build
// from git also says which tree it came from, so a report names the exact code.
#include "version.h"

std::string versionLine(const BuildVersion& version) {
  std::string line = "corvalith-bridge ";
  line += version.Version;
  const std::string tag = "v" + std::string(version.Version);
  if (!version.Describe.empty() && version.Describe != tag) {
    line += " (";
    line += version.Describe;
    line += ")";
  }
  return line;
}
