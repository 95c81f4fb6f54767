// The registration tool of the product: always the system's own. Kept alone in
// its file so that a test build can supply its own definition at link time.
#include "install.h"

std::string registrationToolPath() {
  return std::string(kRegistrationTool);
}
