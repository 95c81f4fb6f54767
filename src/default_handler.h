// Claiming the default handler of a URL scheme for an installed bundle, so that
// links go to this copy and not to an older one elsewhere. macOS asks Launch
// Services (default_handler_mac.mm); elsewhere there is no one to ask.
#pragma once

#include <string>

// Asks the system to open links of scheme with the bundle at appDir. Waits at
// most a few seconds for the answer, and reports nothing: a refusal leaves
// the links where the system sends them.
void claimDefaultHandler(const std::string& appDir, const std::string& scheme);
