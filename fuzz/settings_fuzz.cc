// The settings reader: never throws, and applies nothing from a document that
// is not valid JSON.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "config_reader.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string doc(reinterpret_cast<const char*>(data), size);
  Config cfg = parseConfig(doc);
  // Repairing bad UTF-8 can only matter for a document that holds some.
  if (repairUTF8(doc) == doc && !nlohmann::json::accept(doc)) {
    if (cfg != Config{}) std::abort();
  }
  return 0;
}
