// What one download is given: where its body goes, its limits, its trust and
// what the user is shown of it.
// The download loop (download.h) and its callbacks (transfer.h) both read these.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "feedback.h"
#include "proxy.h"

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

// The limits, the trust and the feedback of one download. The product always
// runs with the default limits and trust: no setting, variable or argument
// reaches these. Only tests pass others, to shorten the limits or to trust a
// CA of their own (with CADir, a hop that the folder fails is tried once more
// with CABundle).
struct DownloadOptions {
  std::chrono::milliseconds Overall{300000};   // from the first request to the body's end
  std::chrono::milliseconds Connect{30000};    // name lookup and TCP, per connection
  std::chrono::milliseconds Handshake{10000};  // each TLS handshake
  std::string CABundle;                        // empty: the system's trust
  std::string CADir;                           // subject-hash links, tried before CABundle
  const ProxyEnv* Proxy = nullptr;             // null: the process's (proxy.h)
  // What the user is shown of the download (its progress) and may answer
  // (Cancel); null shows nothing. The link modes pass the platform's.
  const Feedback* Shown = nullptr;
};
