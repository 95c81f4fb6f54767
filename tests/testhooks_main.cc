// corvalith-bridge-testhooks: the program for the install tests and the https
// end-to-end runs. The same command line as the product, with what a test may
// change taken from the environment: the registration tool from
// CORVALITH_TEST_LSREGISTER, so a test can watch the step with a fake tool, and
// the trust from CORVALITH_TEST_CA_DIR and CORVALITH_TEST_CA_FILE, so a run can
// trust a test CA without touching the system's trust store. Only this entry
// reads these variables; the product's main has no way in.
#include <cstdlib>
#include <string>

#include "command_line.h"
#include "install.h"

int main(int argc, char** argv) {
  ProgramOptions options;
  const char* fake = std::getenv("CORVALITH_TEST_LSREGISTER");
  options.Install.RegistrationTool = fake ? fake : std::string(kRegistrationTool);
  if (const char* dir = std::getenv("CORVALITH_TEST_CA_DIR")) options.Download.CADir = dir;
  if (const char* file = std::getenv("CORVALITH_TEST_CA_FILE")) options.Download.CABundle = file;
  return runCommandLine(argc, argv, options);
}
