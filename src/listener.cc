// The logic half of listener mode: the link callback slot, the hand-off from the
// platform's event handler to handleProtocol, and the start of the mode. Plain
// C++; it never touches the platform's event loop beyond calling RunURLListener.
#include "listener.h"

#include <memory>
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
  // it is started again. The feedback lives as long as the listener, and every
  // link's download points at it.
  struct Mode {
    Config cfg;
    Feedback shown;
    DownloadOptions download;
  };
  auto mode = std::make_shared<Mode>();
  mode->cfg = loadSettingsAndOpenLog();
  mode->shown = feedbackFor(mode->cfg);
  mode->download = download;
  mode->download.Shown = &mode->shown;
  listenForAppleEventURLs(
      [mode](const std::string& raw) { handleAndLogError(raw, mode->cfg, mode->download); });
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
