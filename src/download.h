// The HTTP download of one open request, on libcurl: the final 2xx body streamed
// into a new file. Every URL quoted in an error is redacted; nothing is logged.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "errors.h"
#include "proxy.h"

// Stores the body of downloadURL at targetPath. Errors: "request: <cause>",
// "download: <cause>", "download failed: <status text>", "create file: <cause>",
// "save file: <cause>" (the partial file stays).
Status downloadFile(std::string_view downloadURL, std::string_view targetPath);

// The limits and the trust of one download. The program always runs with the
// defaults: no setting, variable or argument reaches these. Only tests call
// downloadFileWith, to shorten the limits or to trust a CA of their own.
struct DownloadOptions {
  std::chrono::milliseconds Overall{300000};   // from the first request to the body's end
  std::chrono::milliseconds Connect{30000};    // name lookup and TCP, per connection
  std::chrono::milliseconds Handshake{10000};  // each TLS handshake
  std::string CABundle;                        // empty: the system's trust
  const ProxyEnv* Proxy = nullptr;             // null: the process's environment
};

Status downloadFileWith(std::string_view downloadURL, std::string_view targetPath,
                        const DownloadOptions& options);
