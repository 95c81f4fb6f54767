// The system's trust of the test build of the program: the folder in
// CORVALITH_TEST_CA_DIR and the bundle in CORVALITH_TEST_CA_FILE, so that
// end-to-end runs can trust a test CA without touching the system's trust
// store. Linked in place of the product's definition.
#include <cstdlib>

#include "ca_trust.h"

CATrust systemCATrust() {
  CATrust trust;
  if (const char* dir = std::getenv("CORVALITH_TEST_CA_DIR")) trust.dir = dir;
  if (const char* file = std::getenv("CORVALITH_TEST_CA_FILE")) trust.bundle = file;
  return trust;
}
