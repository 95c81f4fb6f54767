// Listener mode: links delivered by the system, one at a time, to the open
// request handler. The platform event loop lives in listener_mac.mm or its
// stand-in; the two halves meet only through the two C functions below.
#pragma once

#include <functional>
#include <string>

using OpenURLCallback = std::function<void(const std::string&)>;

// The link callback: empty at start, filled once before the event loop runs and
// read only on the main thread afterwards, so it needs no lock.
extern OpenURLCallback onOpenURLCallback;

// Loads the settings and the log once, then runs the event loop until the
// process is ended.
void runDefaultLaunch();

// Stores handle as the link callback, then runs the event loop.
void listenForAppleEventURLs(OpenURLCallback handle);

// The received link as the log may show it: redactURL's form, with the links
// in its `url` parameter redacted too. Never fails.
std::string redactReceivedURL(const std::string& raw);

extern "C" {
// Called by the platform half for each received link (null reads as "").
void goHandleOpenURL(const char* cURL);
// The platform event loop; returns only when the loop is stopped.
void RunURLListener(void);
}
