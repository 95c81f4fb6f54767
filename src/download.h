// The HTTP download of one open request, on libcurl: the final 2xx body streamed
// into a new file, following redirects. This is the loop over the requests;
// the callbacks are transfer.h's, the options curl_session.h's, the redirect
// rules redirects.h's. Every URL quoted in an error is redacted; nothing is logged.
#pragma once

#include <string>

#include "download_options.h"
#include "errors.h"
#include "url.h"

// Stores the body of downloadURL in a new file for target and gives that
// file's path. Errors: "download: <cause>", "download failed: <status text>"
// (followed by ": the server sent a web page, not the file" for a 2xx web page
// under a name that is not a page's: no file is made), "create file: <cause>",
// "save file: <cause>" (the partial file stays, and its path goes to kept when
// given). A Cancel of options.Shown gives
// "download: Get "<URL>": cancelled" before the body, "save file: cancelled"
// during it.
Result<std::string> downloadFile(const URL& downloadURL, const DownloadTarget& target,
                                 const DownloadOptions& options = {}, std::string* kept = nullptr);
