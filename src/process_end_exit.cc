// Ends the process the ordinary way, for the sanitizer builds: their leak
// check runs in the handlers that an immediate _exit would skip.
#include <cstdlib>

#include "process_end.h"

void endCommandLineRun(int status) {
  std::exit(status);
}
