// The seam between the platform's event loop and the listener's logic: two
// calls with C linkage and C types, so the Objective-C++ half (and its
// stand-in and lint build) needs no C++ type of the logic and the logic none
// of AppKit.
#pragma once

extern "C" {
// The way in for links: called by the platform half for each received link (null reads as "").
void goHandleOpenURL(const char* cURL);
// The way out to the platform: its event loop; returns only when the loop is stopped.
void RunURLListener(void);
}
