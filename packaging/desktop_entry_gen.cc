// The packaged desktop entry, written at build time by the code that --install
// uses (desktopEntryText), so the two can never drift apart: the same desktop
// id's text, with the installed program found through PATH ("corvalith-bridge")
// in place of --install's absolute path.
#include <cstdio>
#include <string>

#include "platform/freedesktop/desktop_entry_text_freedesktop.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: desktop_entry_gen OUT.desktop\n");
    return 2;
  }
  Result<std::string> entry = desktopEntryText("corvalith-bridge");
  if (!entry.ok()) {
    std::fprintf(stderr, "desktop_entry_gen: %s\n", entry.error->message.c_str());
    return 1;
  }
  FILE* f = std::fopen(argv[1], "wb");
  bool ok = f && std::fwrite(entry.value.data(), 1, entry.value.size(), f) == entry.value.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "desktop_entry_gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
