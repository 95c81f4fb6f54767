// The logic half of listener mode: the link callback slot, the hand-off from the
// platform's event handler to handleProtocol, and the start of the mode. Plain
// C++; it never touches the platform's event loop beyond calling RunURLListener.
#include "listener.h"

#include <utility>

#include "log.h"
#include "request.h"
#include "settings.h"
#include "url.h"

OpenURLCallback onOpenURLCallback;

std::string redactReceivedURL(const std::string& raw) {
  std::string shown = redactURL(raw);
  Result<URL> parsed = parseURL(raw);
  if (!parsed.ok()) return shown;
  URL link = parsed.value;
  Query q = parseQuery(link.RawQuery);
  auto urls = q.find("url");
  if (urls == q.end()) return shown;
  // redactURL hides the link's own token only; a download URL carried in the
  // link may hold one of its own, which the log must not show either.
  bool changed = false;
  for (std::string& value : urls->second) {
    std::string hidden = redactURL(value);
    if (hidden != value) {
      value = std::move(hidden);
      changed = true;
    }
  }
  if (!changed) return shown;
  auto token = q.find("token");
  if (token != q.end()) token->second = {"REDACTED"};
  link.RawQuery = encodeQuery(q);
  return urlString(link);
}

void listenForAppleEventURLs(OpenURLCallback handle) {
  // Stored before the loop starts, so that no link can arrive ahead of it.
  onOpenURLCallback = std::move(handle);
  RunURLListener();
}

void runDefaultLaunch() {
  LoadedConfig loaded = loadConfig();
  setupLogging(loaded.cfg, loaded.cfgDir);
  // Settings are read once per process: a running listener keeps them until
  // it is started again.
  listenForAppleEventURLs([cfg = std::move(loaded.cfg)](const std::string& raw) {
    if (Status err = handleProtocol(raw, cfg)) logLine("error: " + err->message);
  });
}

extern "C" void goHandleOpenURL(const char* cURL) {
  // The platform's buffer lives only as long as its event; copy it first.
  const std::string raw = cURL ? cURL : "";
  if (onOpenURLCallback) {
    onOpenURLCallback(raw);
    return;
  }
  logLine("received url before listener ready: " + redactReceivedURL(raw));
}
