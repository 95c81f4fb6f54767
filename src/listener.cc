// The logic half of listener mode: the link callback slot, the hand-off from the
// platform's event handler to handleProtocol, and the start of the mode. Plain
// C++; it never touches the platform's event loop beyond calling RunURLListener.
#include "listener.h"

#include <utility>

#include "link_events.h"
#include "startup.h"

OpenURLCallback onOpenURLCallback;

void listenForAppleEventURLs(OpenURLCallback handle) {
  // Stored before the loop starts, so that no link can arrive ahead of it.
  onOpenURLCallback = std::move(handle);
  RunURLListener();
}

void runDefaultLaunch(const DownloadOptions& download) {
  // Settings are read once per process: a running listener keeps them until
  // it is started again.
  listenForAppleEventURLs([cfg = loadSettingsAndOpenLog(), download](const std::string& raw) {
    handleAndLogError(raw, cfg, download);
  });
}

extern "C" void goHandleOpenURL(const char* cURL) {
  // The platform's buffer lives only as long as its event; copy it first.
  const std::string raw = cURL ? cURL : "";
  if (onOpenURLCallback) {
    onOpenURLCallback(raw);
    return;
  }
  logEarlyLink(raw);
}
