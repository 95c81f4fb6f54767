// The texts and the pace of what a link shows besides the log.
#include "feedback.h"

#include <cstdio>

namespace {

// Decimal units with three significant figures at most: "999 bytes", "1.5 kB",
// "12.3 MB", "200 MB".
std::string formatBytes(uint64_t n) {
  if (n < 1000) return std::to_string(n) + (n == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(n) / 1000;
  size_t unit = 0;
  // The limit is 999.5 and not 1000 because "%.0f" would round anything from there up to "1000":
  // 999500 bytes become 0.9995 MB, shown as "1.0 MB". The last unit has no successor and simply
  // grows.
  while (value >= 999.5 && unit + 1 < std::size(kUnits)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  // From 99.95 on, one decimal would round to "100.0", four figures, so the decimal is dropped.
  std::snprintf(text, sizeof text, value < 99.95 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
  return text;
}

}  // namespace

std::string progressTitle(const DownloadProgress& p) {
  return "Downloading " + p.Name;
}

std::string progressText(const DownloadProgress& p) {
  std::string text = formatBytes(p.Received);
  if (p.Total) text += " of " + formatBytes(*p.Total);
  return text;
}

std::optional<int> progressPercent(const DownloadProgress& p) {
  if (!p.Total || *p.Total == 0) return std::nullopt;
  // Also caps a body longer than announced. Below the total the cast truncates, so 100 appears
  // only when everything has arrived.
  if (p.Received >= *p.Total) return 100;
  return static_cast<int>(p.Received * 100.0 / static_cast<double>(*p.Total));
}

std::string failureTitle(const FailureNotice& f) {
  return "Could not open " + f.Subject;
}

std::string failureBody(const FailureNotice& f) {
  std::string body = f.Error;
  if (!f.KeptFile.empty()) body += "\nKept: " + f.KeptFile;
  if (!f.LogFile.empty()) body += "\nLog: " + f.LogFile;
  return body;
}

bool ProgressPacer::due(Clock::time_point now) {
  const auto second = std::chrono::seconds(1);
  if (now - Start < second) return false;
  if (Last && now - *Last < second) return false;
  // Set only when true is returned, so refused calls do not push the next showing back.
  Last = now;
  return true;
}
