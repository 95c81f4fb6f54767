// Desktop notifications for Linux desktops: not shown yet.
#include "platform_feedback.h"

Feedback platformFeedback() {
  return {};
}
