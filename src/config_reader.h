// The reading rules of a settings document: the text of config.json to the
// settings record. A pure function over the text; it never fails or touches a file.
#pragma once

#include <string_view>

#include "settings_record.h"

// Applies a settings document to the empty record by the reading rules: nothing
// from a text that is not valid JSON, later duplicates win, wrong types skipped.
Config parseConfig(std::string_view document);
