// One open request: from the text of a corvalith:// link to a started program.
// The only place where a link is interpreted; it logs its progress, never its error.
#pragma once

#include <string>
#include <string_view>

#include "download_options.h"
#include "errors.h"
#include "settings_record.h"

// What a request learned on its way, for the notice of its failure.
struct RequestTrace {
  std::string Subject = "the link";  // the file name, else the download URL's host
  std::string KeptFile;              // a file the failure left, "" when none
  bool Cancelled = false;            // the user stopped the download
};

// Checks the link, logs the request, downloads the file under a free name in
// the download folder and hands it to the link's slicer, else the settings'
// default_slicer, else the default application, which is given model and print
// formats only (and open_extensions): any other file stays stored, unopened.
// Gives the error of the first failing step, and fills trace when given. The
// download's progress goes to download.Shown, which is told it is over
// (ProgressDone) before the hand-off or the error. The product passes the
// default download options; only tests pass others.
Status handleProtocol(std::string_view raw, const Config& cfg, const DownloadOptions& download = {},
                      RequestTrace* trace = nullptr);
