// Reads back the download mark of a stored file, for the tests: the origin URL
// that the platform's mark records. One file per system, chosen by the build:
// tests/platform/linux/mark_readback_linux.cc or
// tests/platform/mac/mark_readback_mac.cc.
#pragma once

#include <optional>
#include <string>

// The recorded URL, or nullopt where this platform's mark cannot be read back
// this way (a file system without user attributes; macOS's quarantine
// properties, which only the system's own interfaces read).
std::optional<std::string> markedOrigin(const std::string& path);
