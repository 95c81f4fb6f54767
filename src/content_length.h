// The Content-Length of a response as the download accepts it: one non-negative
// decimal number within 63 bits, the same in every field that carries it. A pure
// function on field values; it never looks at the body.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "errors.h"

// Folds the value of one Content-Length field (white space at its ends already
// removed) into length, which is nullopt before the first field. A value may
// list the same number more than once ("42, 42"), as may repeated fields.
// Errors: "invalid Content-Length" for anything but such numbers, and
// "conflicting Content-Length values A and B" for two different ones.
Status addContentLength(std::string_view fieldValue, std::optional<int64_t>& length);
