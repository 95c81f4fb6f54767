// Query parsing and encoding: encoding a parsed query and parsing it again
// gives the same keys and values, in the same order.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  Query q = parseQuery(raw);
  std::string encoded = encodeQuery(q);
  if (parseQuery(encoded) != q) std::abort();
  if (encodeQuery(parseQuery(encoded)) != encoded) std::abort();
  return 0;
}
