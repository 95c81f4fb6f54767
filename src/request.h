// One open request: from the text of a corvalith:// link to a started program.
// The only place where a link is interpreted; it logs its progress, never its error.
#pragma once

#include <string_view>

#include "download_options.h"
#include "errors.h"
#include "settings_record.h"

// Checks the link, logs the request, downloads the file under a free name in
// the download folder and hands it to the slicer or the default application.
// Gives the error of the first failing step. The product passes the default
// download options; only tests pass others.
Status handleProtocol(std::string_view raw, const Config& cfg,
                      const DownloadOptions& download = {});
