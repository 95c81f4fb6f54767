// The start shared by the two modes that handle links (one link from the
// command line, or the listener's): the settings read once, the log opened
// where they say, and each link's error written as its one log line. Nothing
// here interprets a link or chooses a mode.
#pragma once

#include <string>
#include <string_view>

#include "download_options.h"
#include "errors.h"
#include "feedback.h"
#include "settings_record.h"

// Reads the settings once and opens the log they name; a missing or broken
// settings file gives the empty record and the default log, as always.
Config loadSettingsAndOpenLog();

// What the settings let a link show besides the log: the platform's feedback
// (platform_feedback.h), or nothing when notifications are off.
Feedback feedbackFor(const Config& cfg);

// Handles one link; its error, if any, becomes the log line "error: <text>"
// and, unless the user cancelled the download, the failure notice of
// download.Shown. Gives that error.
Status handleAndLogError(std::string_view raw, const Config& cfg, const DownloadOptions& download);

// A link that came before the listener was ready, logged as
// "received url before listener ready: <link>" with its secrets hidden.
void logEarlyLink(const std::string& raw);
