// Listener mode: links delivered by the system, one at a time, to the open
// request handler. The platform's event loop (platform/mac/listener_mac.mm on
// macOS; platform/linux/listener_linux.cc, one link per line of standard input,
// on posix and freedesktop) meets this half only through link_events.h.
#pragma once

#include <functional>
#include <string>

#include "download_options.h"

using OpenURLCallback = std::function<void(const std::string&)>;

// The link callback: empty at start, filled once before the event loop runs and
// read only on the main thread afterwards, so it needs no lock.
extern OpenURLCallback onOpenURLCallback;

// The program's mode without arguments, as the system starts it for a link.
// Loads the settings and the log once, then runs the event loop until the
// process is ended. download is what every link's download runs with: the
// product passes the defaults, only a test build of the program others.
void runDefaultLaunch(const DownloadOptions& download);

// The entry of the event loop from the C++ side, whatever the platform.
// Stores handle as the link callback, then runs the event loop.
void listenForAppleEventURLs(OpenURLCallback handle);
