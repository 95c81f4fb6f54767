// corvalith-bridge: the program's entry. It passes the system's registration
// tool to the command line; everything else lives in the library.
#include <string>

#include "command_line.h"
#include "install.h"

int main(int argc, char** argv) {
  return runCommandLine(argc, argv, {.RegistrationTool = std::string(kRegistrationTool)});
}
