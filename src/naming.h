// Download naming: a cleaned, safe file name and the first free name for it in
// the download folder. Only status queries touch the disk; nothing here fails.
#pragma once

#include <set>
#include <string>
#include <string_view>

// Never empty, never "." or "..", no "/", no character below U+0020, no
// leading or trailing blank or full stop; bytes that are not UTF-8 become U+FFFD.
std::string sanitizeFilename(std::string_view name);

// dir joined with name, or with "base-N.ext" for the first N from 1 whose path
// does not exist.
std::string uniquePath(std::string_view dir, std::string_view name);

// The same search, passing over every path in taken as well, whatever the disk
// says of it.
std::string uniquePathSkipping(std::string_view dir, std::string_view name,
                               const std::set<std::string>& taken);

// True exactly when a status query of path (following links) succeeds.
bool fileExists(std::string_view path);
