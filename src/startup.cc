/*
 * Ties settings, log and notices to the handling of a link, and hands each error back to the
 * caller once it is logged.
 */
#include "startup.h"

#include <utility>

#include "log.h"
#include "platform_feedback.h"
#include "redact.h"
#include "request.h"
#include "settings.h"

Config loadSettingsAndOpenLog() {
  LoadedConfig loaded = loadConfig();
  setupLogging(loaded.Cfg, loaded.CfgDir);
  // A plain return would copy here, since a member of a local variable is not moved by itself.
  return std::move(loaded.Cfg);
}

Feedback feedbackFor(const Config& cfg) {
  if (!cfg.Notifications) return {};
  return platformFeedback();
}

Status handleAndLogError(std::string_view raw, const Config& cfg, const DownloadOptions& download) {
  RequestTrace trace;
  Status err = handleProtocol(raw, cfg, download, &trace);
  if (!err) return err;
  logLine("error: %v", {err->message});
  // Shown may be null, and Failure is unset when feedbackFor gave an empty Feedback, so both are
  // tested first.
  const Feedback* shown = download.Shown;
  if (shown && shown->Failure && !trace.Cancelled) {
    // The notice quotes the error as the log line has it: control bytes escaped.
    shown->Failure({trace.Subject, escapeLogText(err->message), trace.KeptFile, logFile()});
  }
  return err;
}

void logEarlyLink(const std::string& raw) {
  logLine("received url before listener ready: %s", {redactReceivedURL(raw)});
}
