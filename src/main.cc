// corvalith-bridge: the program's entry. It passes the system's registration
// tool, the claim of the default link handler and the default download options
// to the command line; everything else lives in the library.
#include <string>

#include "command_line.h"
#include "install.h"

int main(int argc, char** argv) {
  ProgramOptions options;
  options.Install.RegistrationTool = kRegistrationTool;
  options.Install.ClaimDefaultHandler = true;
  return runCommandLine(argc, argv, options);
}
