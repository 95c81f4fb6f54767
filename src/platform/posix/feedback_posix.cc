// The posix platform stands in for macOS's rules where no AppKit runs: its
// links show nothing beyond the log.
#include "platform_feedback.h"

Feedback platformFeedback() {
  return {};
}
