// The progress panel and the failure alert on macOS: not shown yet.
#include "platform_feedback.h"

Feedback platformFeedback() {
  return {};
}
