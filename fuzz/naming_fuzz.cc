// File-name cleaning and free-name choice: a cleaned name is always a single,
// visible, valid UTF-8 path element, and the chosen path stays in its folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "env.h"
#include "file_paths.h"
#include "naming.h"
#include "text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A folder with a few taken names, so that numbering is exercised too.
const std::string& folder() {
  static const std::string dir = [] {
    std::string tmpl = joinPath(tempDir(), "cvb-fuzz-XXXXXX");
    if (!mkdtemp(tmpl.data())) std::abort();
    for (const char* name : {"model", "model-1", "cube.stl", "a.tar.gz"}) {
      std::string path = tmpl + "/" + name;
      FILE* f = fopen(path.c_str(), "w");
      if (f) fclose(f);
    }
    return tmpl;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  std::string name = sanitizeFilename(raw);
  check(!name.empty() && name != "." && name != "..");
  check(name.find('/') == std::string::npos);
  for (unsigned char c : name) check(c >= 0x20);
  check(repairUTF8(name) == name);
  check(name.front() != ' ' && name.front() != '.' && name.back() != ' ' && name.back() != '.');
  // Cleaning again is a no-op, except where a dropped character shielded
  // white space such as U+0085 that now sits at an end: the white-space trim
  // runs first and only blanks and full stops are trimmed after the drop.
  if (trimSpace(name) == name) check(sanitizeFilename(name) == name);

  std::string path = uniquePath(folder(), name);
  check(dirName(path) == folder());
  check(!fileExists(path));
  return 0;
}
