// The HTTP download of one open request, on libcurl: the final 2xx body streamed
// into a new file, following redirects. This is the loop over the requests;
// the callbacks are transfer.h's, the options curl_session.h's, the redirect
// rules redirects.h's. Every URL quoted in an error is redacted; nothing is logged.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "errors.h"
#include "proxy.h"
#include "url.h"

// A redirect's body is read up to this many bytes and dropped; past that, its
// connection is dropped and the Location followed all the same.
inline constexpr size_t kRedirectBodyLimit = 64 * 1024;

// How many times a name found taken when the file is made is replaced by another.
inline constexpr int kNameRetries = 100;

// Where a download's body goes. The file is made only once the server has
// answered, and another process may have made a file of that name by then:
// the next free name for Name in Dir (as uniquePath numbers it) is taken
// instead, passing over every name this download has found taken.
struct DownloadTarget {
  std::string Dir;
  std::string Name;
};

// Stores the body of downloadURL in a new file for target and gives that
// file's path. Errors: "request: <cause>", "download: <cause>",
// "download failed: <status text>", "create file: <cause>", "save file: <cause>" (the partial file
// stays).
Result<std::string> downloadFile(std::string_view downloadURL, const DownloadTarget& target);

// The limits and the trust of one download. The product always runs with the
// defaults: no setting, variable or argument reaches these. Only tests pass
// others, to shorten the limits or to trust a CA of their own (with CADir, a
// hop that the folder fails is tried once more with CABundle).
struct DownloadOptions {
  std::chrono::milliseconds Overall{300000};   // from the first request to the body's end
  std::chrono::milliseconds Connect{30000};    // name lookup and TCP, per connection
  std::chrono::milliseconds Handshake{10000};  // each TLS handshake
  std::string CABundle;                        // empty: the system's trust
  std::string CADir;                           // subject-hash links, tried before CABundle
  const ProxyEnv* Proxy = nullptr;             // null: the process's environment
};

Result<std::string> downloadFileWith(std::string_view downloadURL, const DownloadTarget& target,
                                     const DownloadOptions& options);

// The same for a URL already parsed, as a request parses its download URL once; the
// errors are the same but for "request: <cause>", which only a text can give.
Result<std::string> downloadFileWith(const URL& downloadURL, const DownloadTarget& target,
                                     const DownloadOptions& options);
