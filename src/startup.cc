#include "startup.h"

#include <utility>

#include "log.h"
#include "redact.h"
#include "request.h"
#include "settings.h"

Config loadSettingsAndOpenLog() {
  LoadedConfig loaded = loadConfig();
  setupLogging(loaded.Cfg, loaded.CfgDir);
  return std::move(loaded.Cfg);
}

void handleAndLogError(std::string_view raw, const Config& cfg, const DownloadOptions& download) {
  if (Status err = handleProtocol(raw, cfg, download)) logLine("error: %v", {err->message});
}

void logEarlyLink(const std::string& raw) {
  logLine("received url before listener ready: %s", {redactReceivedURL(raw)});
}
