// One request of a download as libcurl's callbacks see it: the header blocks
// read as they arrive, the body written to the target file (gzip decoded,
// gathered into large writes, refused when it is a web page), the sockets
// opened by the program, and the connect and handshake timed apart.
// The callbacks only record what they find in the Transfer; they set no option,
// and what the download does next is decided after the request, not here.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download_options.h"
#include "errors.h"
#include "gzip.h"
#include "http_status.h"
#include "unique_fd.h"

struct Transfer {
  using Clock = std::chrono::steady_clock;

  CURL* curl = nullptr;
  const DownloadTarget* target = nullptr;
  std::string path;     // the file made for the body
  std::string dataURL;  // the request's URL, redacted: what the file's mark records
  Clock::time_point start;
  std::chrono::milliseconds connectLimit{0};
  std::chrono::milliseconds handshakeLimit{0};
  bool tls = false;
  bool throughDir = false;          // the certificates are verified through a CA folder
  const Feedback* shown = nullptr;  // the download's progress and Cancel, when shown
  ProgressPacer* pacer = nullptr;   // the pace of that progress, across the whole chain

  StatusLine status;  // of the header block being read
  bool hasLocation = false;
  std::string location;  // the Location value as sent
  bool tunnel = false;   // https through a proxy: a CONNECT comes before the handshake
  std::optional<std::string> contentEncoding;  // the first Content-Encoding field
  std::optional<std::string> contentType;      // the last Content-Type field
  std::optional<int64_t> contentLength;        // of the header block being read
  std::optional<std::string> headerError;      // why the response is refused
  bool headersDone = false;                    // the final, non-1xx header block is complete
  bool redirect = false;                       // the final block is a redirect to follow
  size_t redirectBody = 0;                     // bytes of the redirect's body read
  bool redirectBodyCut = false;                // it went past kRedirectBodyLimit
  std::vector<int> sockets;                    // opened for this request, to see the TCP connect
  std::optional<Clock::time_point> tcpConnected;

  // A 2xx body goes to the target file. An HTML media type under a name that is
  // not a page's holds the file back until the body's first bytes tell whether
  // they open a web page, which is refused; every other file is made once the
  // headers are complete. The bytes gather in `held` and reach the file in
  // writes of up to kHeldBytes.
  bool bodyWanted = false;  // the final answer is 2xx and its body is taken
  bool sniffing = false;    // the file waits for the first bytes
  bool webPage = false;     // they opened a web page: refused, no file made
  std::string held;         // body bytes not written yet (while sniffing: all of them)
  size_t skipped = 0;       // while sniffing: the leading blanks (and mark) found so far
  UniqueFd file;            // the target file, once made
  std::unique_ptr<GzipDecoder> gzip;
  std::optional<Error> createError;
  std::optional<Error> bodyError;

  enum class Stop { None, AtHeaders, ConnectTimeout, HandshakeTimeout, Cancelled };
  Stop stop = Stop::None;
};

// The most of a body held before it is written, which is also all that a web
// page's first bytes may fill before they decide: libcurl hands the body over
// in pieces of 16 KiB at most, and a write for each costs far more time than
// the quarter MiB this holds.
inline constexpr size_t kHeldBytes = 256 * 1024;

// The request is over, its body whole or not: a file that still waited for the
// first bytes is made (they opened no web page), and what is held is written,
// so that every byte received is in the file. A failure is recorded as
// createError or bodyError.
void endBody(Transfer& t);

// libcurl's callbacks, each given the Transfer as its user pointer.
size_t onHeader(char* data, size_t size, size_t count, void* user);
size_t onBody(char* data, size_t size, size_t count, void* user);
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address);
