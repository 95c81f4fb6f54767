#include "content_length.h"

#include <string>

#include "text.h"

namespace {

// One element of the list: digits only, at most 2^63 - 1.
std::optional<int64_t> parseDecimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    if (value > (INT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

Status addContentLength(std::string_view fieldValue, std::optional<int64_t>& length) {
  for (;;) {
    size_t comma = fieldValue.find(',');
    std::optional<int64_t> value = parseDecimal(trimBlanks(fieldValue.substr(0, comma)));
    if (!value) return makeError("invalid Content-Length");
    if (length && *length != *value) {
      return makeError("conflicting Content-Length values " + std::to_string(*length) + " and " +
                       std::to_string(*value));
    }
    length = value;
    if (comma == std::string_view::npos) return std::nullopt;
    fieldValue.remove_prefix(comma + 1);
  }
}
