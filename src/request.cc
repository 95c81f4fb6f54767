#include "request.h"

Status handleProtocol(std::string_view raw, const Config& cfg) {
  (void)raw;
  (void)cfg;
  return std::nullopt;
}
