// The listener's event loop on systems without AppKit: each line of standard
// input is one received link, handed to goHandleOpenURL in order. At the end of
// input it returns where the platform says the links end with it, and otherwise,
// like the real loop, waits to be ended.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "link_events.h"
#include "link_input.h"

extern "C" void RunURLListener(void) {
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&line, &capacity, stdin)) >= 0) {
    // The text before the line feed as it stands: no trimming, a carriage
    // return included, as the system would deliver it.
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    goHandleOpenURL(line);
  }
  std::free(line);
  if (linksEndWithInput()) return;
  for (;;) pause();
}
