// The registration tool of the test build of the program: the path in
// CORVALITH_TEST_LSREGISTER when set, so the install tests can watch the step
// with a fake tool. Linked in place of the product's definition.
#include <cstdlib>

#include "install.h"

std::string registrationToolPath() {
  const char* fake = std::getenv("CORVALITH_TEST_LSREGISTER");
  return fake ? std::string(fake) : std::string(kRegistrationTool);
}
