// The "downloaded from the internet" marking of a stored file, so the system's
// own checks apply before it can be run: the quarantine properties on macOS,
// the freedesktop origin attribute elsewhere. Never fails, reports nothing.
#pragma once

#include <string>

// originURL and dataURL must already be in their redacted form.
void markFromInternet(const std::string& path, const std::string& originURL,
                      const std::string& dataURL);
