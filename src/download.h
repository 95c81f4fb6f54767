// The HTTP download of one open request, on libcurl: the final 2xx body streamed
// into a new file. Every URL quoted in an error is redacted; nothing is logged.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "errors.h"
#include "proxy.h"

// Stores the body of downloadURL at targetPath. Errors: "request: %w",
// "download: %w", "download failed: <status text>", "create file: %w",
// "save file: %w" (the partial file stays).
Status downloadFile(std::string_view downloadURL, std::string_view targetPath);

// The limits and the trust of one download. The program always runs with the
// defaults: no setting, variable or argument reaches these. Only tests call
// downloadFileWith, to shorten the limits or to trust a CA of their own (with
// caDir, a hop that the folder fails is tried once more with caBundle).
struct DownloadOptions {
  std::chrono::milliseconds overall{300000};   // from the first request to the body's end
  std::chrono::milliseconds connect{30000};    // name lookup and TCP, per connection
  std::chrono::milliseconds handshake{10000};  // each TLS handshake
  std::string caBundle;                        // empty: the system's trust
  std::string caDir;                           // subject-hash links, tried before caBundle
  const ProxyEnv* proxy = nullptr;             // null: the process's environment
};

Status downloadFileWith(std::string_view downloadURL, std::string_view targetPath,
                        const DownloadOptions& options);
