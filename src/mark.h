// The "downloaded from the internet" marking of a stored file, so the system's
// own checks apply before it can be run: the quarantine properties on macOS
// (platform/mac/mark_mac.cc), the freedesktop origin attribute on the posix and
// freedesktop platforms (platform/linux/mark_linux.cc). Never fails, reports
// nothing.
#pragma once

#include <string>
#include <string_view>

// The program's name as the macOS marking records the downloading agent.
inline constexpr std::string_view kQuarantineAgentName = "Corvalith Bridge";

// dataURL is the URL the bytes came from, already in its redacted form.
void markFromInternet(const std::string& path, const std::string& dataURL);
