// What a link shows the user besides the log: the progress of a long download
// and the failure of a link. The logic decides when and what; the platform's
// feedback (platform_feedback.h) decides how: notifications on Linux desktops,
// a panel and an alert on macOS, nothing on the posix platform. Every text here
// is already as the log has it, secrets hidden.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A download still running: its file name and how far it has come.
struct DownloadProgress {
  std::string Name;               // the file name asked for
  uint64_t Received = 0;          // body bytes stored so far
  std::optional<uint64_t> Total;  // the body's length, when the server said it
};

// A link that failed.
struct FailureNotice {
  std::string Subject;   // the file name, else the download URL's host, else "the link"
  std::string Error;     // the error as the log line has it, after "error: "
  std::string KeptFile;  // the path of a file the failure left, "" when none
  std::string LogFile;   // the log file's path, "" when the log writes to standard error
};

// The platform's ways to show these; an empty member shows nothing. Called
// from the thread that handles the link, one link at a time.
struct Feedback {
  // The download's progress: first once it has run 1 s, then at most once a
  // second (ProgressPacer), always with the newest figures.
  std::function<void(const DownloadProgress&)> Progress;
  // The download is over, stored or not: whatever Progress showed goes away.
  // Called before the hand-off starts and before a failure is shown.
  std::function<void()> ProgressDone;
  std::function<void(const FailureNotice&)> Failure;
  // True once the user has asked to stop the download (macOS's Cancel).
  std::function<bool()> Cancelled;
};

// "Downloading <name>".
std::string progressTitle(const DownloadProgress& p);
// The bytes so far and, when known, the total, as "3.4 MB of 200 MB" or
// "3.4 MB" (decimal units, as the Finder and GNOME's Files count).
std::string progressText(const DownloadProgress& p);
// The share received, 0-100, when the total is known and not 0.
std::optional<int> progressPercent(const DownloadProgress& p);
// "Could not open <subject>".
std::string failureTitle(const FailureNotice& f);
// The error, then the kept file's path and the log's path on lines of their own.
std::string failureBody(const FailureNotice& f);

// When a download's progress is due: never before it has run a second, then
// no more than once a second.
struct ProgressPacer {
  using Clock = std::chrono::steady_clock;
  Clock::time_point Start;
  std::optional<Clock::time_point> Last;

  // True, and remembered as shown, when progress is due at now.
  bool due(Clock::time_point now);
};
