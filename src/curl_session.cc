// The deprecated option forms are kept on purpose: they are the fallbacks for
// the older libcurl of older macOS releases, tried only when the new form fails.
#define CURL_DISABLE_DEPRECATION 1
#include "curl_session.h"

#include "text.h"
#include "tls_config.h"
#include "transfer.h"

namespace {

// libcurl's receive buffer; the body is written straight from it to the file.
constexpr long kReceiveBuffer = 256 * 1024;
// libcurl's connect limit also covers the TLS handshake; it is only the outer
// bound, the real limits are timed by the progress callback.
constexpr long kOuterConnectLimitMs = 40000;

// libcurl sends no User-Agent of its own; servers commonly refuse requests
// without one, so the client's own product token goes out.
const std::string& userAgent() {
  static const std::string agent =
      std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  return agent;
}

}  // namespace

ConnectionPool::ConnectionPool() {
  static const CURLcode init = [] {
    beforeLibcurlStarts();
    return curl_global_init(CURL_GLOBAL_DEFAULT);
  }();
  if (init != CURLE_OK) return;
  share = curl_share_init();
  if (share) curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
}

ConnectionPool::~ConnectionPool() {
  if (share) curl_share_cleanup(share);
}

bool HeaderList::add(const std::string& line) {
  curl_slist* next = curl_slist_append(list, line.c_str());
  if (!next) return false;
  list = next;
  return true;
}

EasyHandle::EasyHandle() : curl(curl_easy_init()) {}

EasyHandle::~EasyHandle() {
  if (curl) curl_easy_cleanup(curl);
}

CURLcode configure(EasyHandle& handle, Transfer& t, const RequestSetup& setup, CURLSH* pool) {
  CURL* curl = handle.curl;
  if (!handle.headers.add("Accept-Encoding: gzip") ||
      (!setup.Referer.empty() && !handle.headers.add("Referer: " + setup.Referer))) {
    return CURLE_OUT_OF_MEMORY;
  }
  CURLcode rc = CURLE_OK;
  auto must = [&rc](CURLcode r) {
    if (rc == CURLE_OK && r != CURLE_OK) rc = r;
  };
  must(curl_easy_setopt(curl, CURLOPT_SHARE, pool));
  must(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle.errorBuffer));
  must(curl_easy_setopt(curl, CURLOPT_URL, setup.URL.c_str()));
  must(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
  must(curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L));
  must(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L));
  must(curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L));
  must(curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L));
  must(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers.list));
  must(curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent().c_str()));
  must(curl_easy_setopt(curl, CURLOPT_PROXY, setup.Proxy.c_str()));
  must(curl_easy_setopt(curl, CURLOPT_NOPROXY, ""));
  must(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(setup.Remaining.count())));
  must(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kOuterConnectLimitMs));
  must(curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader));
  must(curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t));
  must(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody));
  must(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t));
  must(curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress));
  must(curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t));
  must(curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L));
  must(curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket));
  must(curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &t));
  // Through the folder, OpenSSL reads only the certificates a chain names; with
  // the bundle it parses every certificate in it for each connection. A libcurl
  // whose TLS has no folders keeps the bundle. OpenSSL opens both by name and
  // reads them to their end; the download passes over a folder with anything
  // but regular files at its hash names, and fails a hop whose bundle is no
  // regular file before it gets here.
  t.throughDir =
      setup.UseDir && curl_easy_setopt(curl, CURLOPT_CAPATH, setup.Trust.dir.c_str()) == CURLE_OK;
  if (t.throughDir) {
    must(curl_easy_setopt(curl, CURLOPT_CAINFO, static_cast<char*>(nullptr)));
    if (curl_easy_setopt(curl, CURLOPT_PROXY_CAPATH, setup.Trust.dir.c_str()) == CURLE_OK) {
      must(curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO, static_cast<char*>(nullptr)));
    }
  } else if (!setup.Trust.dir.empty() || !setup.Trust.bundle.empty()) {
    if (!setup.Trust.bundle.empty()) {
      must(curl_easy_setopt(curl, CURLOPT_CAINFO, setup.Trust.bundle.c_str()));
      curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO, setup.Trust.bundle.c_str());
    }
    // The bundle alone: libcurl's built-in folder, where it has one, would be
    // searched besides it, and that is the system's folder, which this hop
    // passes over.
    curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_PROXY_CAPATH, static_cast<char*>(nullptr));
  }
  // HTTP and HTTPS only: by name where the headers know the option, else (older
  // headers, or a library older than its headers) as the older bit mask.
  CURLcode protocols = CURLE_UNKNOWN_OPTION;
#if CURL_AT_LEAST_VERSION(7, 85, 0)
  protocols = curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
#endif
  if (protocols != CURLE_OK) {
    must(curl_easy_setopt(curl, CURLOPT_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS}));
  }
  // Optional: an older libcurl lacks some of these, and the download works without.
  curl_easy_setopt(curl, CURLOPT_MAXAGE_CONN, 90L);
#if CURL_AT_LEAST_VERSION(7, 87, 0)
  // A name lookup that the limits gave up on must not hold the handle's
  // clean-up until the system resolver itself gives up.
  curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
#endif
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, 30L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPINTVL, 30L);
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  return rc;
}

std::string reasonOf(CURLcode rc, const EasyHandle& handle) {
  std::string reason = handle.errorBuffer[0] ? handle.errorBuffer : curl_easy_strerror(rc);
  reason.resize(trimLineEnd(reason).size());
  return reason;
}
