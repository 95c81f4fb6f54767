// The logic half of listener mode: the link callback slot, the hand-off from the
// platform's event handler to handleProtocol, and the start of the mode. Plain
// C++; it never touches the platform's event loop beyond calling RunURLListener.
#include "listener.h"

#include <utility>

#include "log.h"
#include "startup.h"
#include "url.h"

OpenURLCallback onOpenURLCallback;

// redactURL, and in addition the token of a download URL carried in the
// link's `url` parameter, which the log must not show either.
std::string redactReceivedURL(const std::string& raw) {
  Result<URL> parsed = parseURL(raw);
  if (!parsed.ok()) return "REDACTED";
  URL link = std::move(parsed.value);
  Query q = parseQuery(link.RawQuery);
  bool changed = false;
  if (auto urls = q.find("url"); urls != q.end()) {
    for (std::string& value : urls->second) {
      std::string hidden = redactURL(value);
      changed |= hidden != value;
      value = std::move(hidden);
    }
  }
  if (auto token = q.find("token"); token != q.end()) {
    token->second = {"REDACTED"};
    changed = true;
  }
  // Untouched, the query is written back as it stood, as redactURL does.
  if (changed) link.RawQuery = encodeQuery(q);
  return urlString(link);
}

void listenForAppleEventURLs(OpenURLCallback handle) {
  // Stored before the loop starts, so that no link can arrive ahead of it.
  onOpenURLCallback = std::move(handle);
  RunURLListener();
}

void runDefaultLaunch() {
  // Settings are read once per process: a running listener keeps them until
  // it is started again.
  listenForAppleEventURLs(
      [cfg = loadSettingsAndOpenLog()](const std::string& raw) { handleAndLogError(raw, cfg); });
}

extern "C" void goHandleOpenURL(const char* cURL) {
  // The platform's buffer lives only as long as its event; copy it first.
  const std::string raw = cURL ? cURL : "";
  if (onOpenURLCallback) {
    onOpenURLCallback(raw);
    return;
  }
  logLine("received url before listener ready: %s", {redactReceivedURL(raw)});
}
