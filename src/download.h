// The HTTP download of one open request, on libcurl: the final 2xx body streamed
// into a new file. Every URL quoted in an error is redacted.
#pragma once

#include <string>
#include <string_view>

#include "error.h"

// Stores the body of downloadURL at targetPath. Errors: "request: %w",
// "download: %w", "download failed: <status text>", "create file: %w",
// "save file: %w" (the partial file stays).
Status downloadFile(std::string_view downloadURL, std::string_view targetPath);
