// corvalith-bridge-testhooks: the program for the install tests. The same
// command line as the product, with the registration tool taken from
// CORVALITH_TEST_LSREGISTER when set, so a test can watch the step with a fake
// tool. Only this entry reads the variable; the product's main has no way in.
#include <cstdlib>
#include <string>

#include "command_line.h"
#include "install.h"

int main(int argc, char** argv) {
  const char* fake = std::getenv("CORVALITH_TEST_LSREGISTER");
  InstallOptions install{.RegistrationTool = fake ? fake : std::string(kRegistrationTool)};
  return runCommandLine(argc, argv, install);
}
