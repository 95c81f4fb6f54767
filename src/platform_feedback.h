// The platform's feedback (feedback.h). One file per platform:
// platform/mac/feedback_mac.mm (a progress panel with Cancel, an alert with
// Show Log), platform/freedesktop/feedback_freedesktop.cc (desktop
// notifications through `gdbus`), platform/posix/feedback_posix.cc (nothing:
// macOS's rules without its interface).
#pragma once

#include "feedback.h"

// The feedback of this platform. Made once per process, by the link modes, when
// the settings allow notifications.
Feedback platformFeedback();
