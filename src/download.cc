#include "download.h"

// The deprecated option forms are kept on purpose: they are the fallbacks for
// the older libcurl of older macOS releases, tried only when the new form fails.
#define CURL_DISABLE_DEPRECATION 1
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content_length.h"
#include "file_paths.h"
#include "gzip.h"
#include "http_status.h"
#include "mark.h"
#include "naming.h"
#include "redact.h"
#include "text.h"
#include "url.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

constexpr int kMaxRedirects = 10;
// libcurl's receive buffer; the body is written straight from it to the file.
constexpr long kReceiveBuffer = 256 * 1024;
// libcurl's connect limit also covers the TLS handshake; it is only the outer
// bound, the real limits are timed by the progress callback.
constexpr long kOuterConnectLimitMs = 40000;

// The kept-alive connections of one download, shared by the requests of its
// redirect chain and closed when it ends. A connection left idle between two
// links may receive bytes that libcurl would read as the next link's answer,
// and libcurl cannot be made to tell; a new connection per link costs little.
struct ConnectionPool {
  CURLSH* share = nullptr;
  ConnectionPool() {
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) return;
    share = curl_share_init();
    if (share) curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  }
  // Every handle that used the pool must be cleaned up before.
  ~ConnectionPool() {
    if (share) curl_share_cleanup(share);
  }
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;
};

// A fresh easy handle for every request, over the download's pool. libcurl 7.88
// keeps the last response's header state on a handle across curl_easy_reset,
// and a response that then opens with a folded header line makes it read
// freed memory; a new handle starts clean and costs nothing measurable.
struct EasyHandle {
  CURL* curl = nullptr;
  EasyHandle() { curl = curl_easy_init(); }
  ~EasyHandle() {
    if (curl) curl_easy_cleanup(curl);
  }
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
};

// libcurl sends no User-Agent of its own; servers commonly refuse requests
// without one, so the client's own product token goes out.
const std::string& userAgent() {
  static const std::string agent =
      std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  return agent;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trimField(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

bool isFollowedRedirect(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// The host without its port and the port ("" when the URL names none).
void splitHost(std::string_view hostPort, std::string& host, std::string& port) {
  host = std::string(hostPort);
  port.clear();
  size_t colon = hostPort.rfind(':');
  if (colon == std::string_view::npos) return;
  size_t close = hostPort.rfind(']');
  if (close != std::string_view::npos && close > colon) return;
  host = std::string(hostPort.substr(0, colon));
  port = std::string(hostPort.substr(colon + 1));
}

std::string originOf(const URL& u) {
  std::string host, port;
  splitHost(u.Host, host, port);
  if (port.empty()) port = u.Scheme == "https" ? "443" : "80";
  std::string lower;
  for (char c : host) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return u.Scheme + "://" + lower + ":" + port;
}

// The Referer of a redirected request: none from https to http; never user
// information or a fragment; only the origin when the redirect leaves the
// origin, so that a token in the query never travels to a third party.
std::string refererFor(const URL& from, const URL& to) {
  if (from.Scheme == "https" && to.Scheme == "http") return "";
  std::string referer;
  if (originOf(from) == originOf(to)) {
    URL bare = from;
    bare.HasUser = bare.HasPassword = false;
    bare.Username.clear();
    bare.Password.clear();
    bare.HasFragment = false;
    bare.Fragment.clear();
    bare.RawFragment.clear();
    referer = urlStringWithSecrets(bare);
  } else {
    referer = from.Scheme + "://" + from.Host + "/";
  }
  // A header value must never carry a line break into the request.
  for (unsigned char c : referer) {
    if (c < 0x20 || c == 0x7f) return "";
  }
  return referer;
}

struct CreatedFile {
  int fd = -1;
  std::string path;
};

// O_EXCL and O_NOFOLLOW: a name taken since it was chosen, or a link planted
// there, is never written through. Another process that chose the same free
// name may have made it first; the next free name is taken then, passing over
// each one found taken, so that every download keeps its own file.
Result<CreatedFile> createTargetFile(const DownloadTarget& target) {
  std::set<std::string> taken;
  std::string path = target.Path;
  for (int retries = 0;; ++retries) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return success(CreatedFile{fd, path});
    int err = errno;
    if (err != EEXIST || retries == kNameRetries) {
      return fsError("open", path, err);
    }
    taken.insert(path);
    path = uniquePathSkipping(target.Dir, target.Name, taken);
  }
}

// One request of a redirect chain, filled in by libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  const DownloadTarget* target = nullptr;
  std::string path;  // the file made for the body
  Clock::time_point start;
  Millis connectLimit{0};
  Millis handshakeLimit{0};
  bool tls = false;

  StatusLine status;  // of the header block being read
  bool hasLocation = false;
  std::string location;  // the Location value as sent
  bool tunnel = false;   // https through a proxy: a CONNECT comes before the handshake
  std::optional<std::string> contentEncoding;  // the first Content-Encoding field
  std::optional<int64_t> contentLength;        // of the header block being read
  std::optional<std::string> headerError;      // why the response is refused
  bool headersDone = false;                    // the final, non-1xx header block is complete
  bool redirect = false;                       // the final block is a redirect to follow
  size_t redirectBody = 0;                     // bytes of the redirect's body read
  bool redirectBodyCut = false;                // it went past kRedirectBodyLimit
  std::vector<int> sockets;                    // opened for this request, to see the TCP connect
  std::optional<Clock::time_point> tcpConnected;

  int fd = -1;  // the target file, open once a 2xx response's headers are complete
  std::unique_ptr<GzipDecoder> gzip;
  std::optional<Error> createError;
  std::optional<Error> bodyError;

  enum class Stop { None, AtHeaders, ConnectTimeout, HandshakeTimeout };
  Stop stop = Stop::None;

  ~Transfer() {
    if (fd >= 0) close(fd);
  }
};

// Returning anything but the block's size stops the transfer: the body of an
// error status is never read, and a file that cannot be made ends the exchange
// before any body byte.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  if (t->headersDone) return n;  // trailers of a chunked body
  if (hasPrefix(line, "HTTP/")) {
    t->status = parseStatusLine(line);
    t->hasLocation = false;
    t->location.clear();
    t->contentEncoding.reset();
    t->contentLength.reset();
    return n;
  }
  std::string_view bare = trimField(line);
  if (!bare.empty()) {
    size_t colon = bare.find(':');
    if (colon == std::string_view::npos) return n;
    std::string_view name = trimField(bare.substr(0, colon));
    std::string_view value = trimField(bare.substr(colon + 1));
    if (equalsIgnoringCase(name, "Location") && !value.empty()) {
      t->hasLocation = true;
      t->location = std::string(value);
    }
    if (equalsIgnoringCase(name, "Content-Encoding") && !t->contentEncoding) {
      t->contentEncoding = std::string(value);
    }
    // libcurl drops a length it cannot hold and reads until the close, taking
    // a cut-off body for a whole one. Interim 1xx blocks carry no body.
    if (equalsIgnoringCase(name, "Content-Length") && t->status.Code >= 200) {
      if (Status err = addContentLength(value, t->contentLength)) {
        t->headerError = err->message;
        return 0;
      }
    }
    return n;
  }
  // The blank line that ends a header block; 1xx blocks are interim.
  if (t->status.Code == 0) return n;
  if (t->status.Code < 200) {
    t->status = StatusLine{};
    return n;
  }
  t->headersDone = true;
  if (t->status.Code > 299) {
    t->stop = Transfer::Stop::AtHeaders;
    if (isFollowedRedirect(t->status.Code) && t->hasLocation) {
      t->redirect = true;
      return n;
    }
    return 0;
  }
  Result<CreatedFile> file = createTargetFile(*t->target);
  if (!file.ok()) {
    t->createError = std::move(file.error);
    return 0;
  }
  t->fd = file.value.fd;
  t->path = std::move(file.value.path);
  if (t->contentEncoding && equalsIgnoringCase(*t->contentEncoding, "gzip"))
    t->gzip = std::make_unique<GzipDecoder>();
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // A redirect's body is read and dropped, so that its connection stays
  // usable; a longer one, endless perhaps, is cut and its connection dropped.
  if (t->redirect) {
    t->redirectBody += n;
    if (t->redirectBody <= kRedirectBodyLimit) return n;
    t->redirectBodyCut = true;
    return 0;
  }
  if (t->fd < 0) return 0;
  std::string_view piece(data, n);
  Status err;
  if (t->gzip) {
    err = t->gzip->feed(
        piece, [t](std::string_view decoded) { return writeAll(t->fd, decoded, t->path); });
  } else {
    err = writeAll(t->fd, piece, t->path);
  }
  if (err) {
    t->bodyError = std::move(err);
    return 0;
  }
  return n;
}

// The program opens the sockets itself so that no descriptor reaches a started
// program, and so that the progress callback can see when TCP has connected:
// libcurl reports no connect time until the TLS handshake is over as well.
curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(user);
  int fd = socket(address->family, address->socktype, address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (purpose == CURLSOCKTYPE_IPCXN) t->sockets.push_back(fd);
  return fd;
}

bool tunnelOpen(CURL* curl) {
  long code = 0;
  return curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &code) == CURLE_OK && code / 100 == 2;
}

bool anySocketConnected(const Transfer& t) {
  for (int fd : t.sockets) {
    sockaddr_storage peer;
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) return true;
  }
  return false;
}

// Times name lookup with TCP connect, and the TLS handshake, which libcurl
// cannot limit apart. Once the request has gone out, the connection phase is
// over (a reused connection opens no socket at all).
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->status.Code != 0 || t->headersDone) return 0;
  double pretransfer = 0;
  curl_easy_getinfo(t->curl, CURLINFO_PRETRANSFER_TIME, &pretransfer);
  if (pretransfer > 0) return 0;
  Clock::time_point now = Clock::now();
  // Through a proxy, the connection stands once the tunnel is open: the wait
  // for the proxy's answer to CONNECT belongs to the connect limit, and only
  // then does the handshake begin.
  if (!t->tcpConnected && anySocketConnected(*t) && (!t->tunnel || tunnelOpen(t->curl))) {
    t->tcpConnected = now;
  }
  if (!t->tcpConnected) {
    if (now - t->start > t->connectLimit) {
      t->stop = Transfer::Stop::ConnectTimeout;
      return 1;
    }
    return 0;
  }
  if (t->tls && now - *t->tcpConnected > t->handshakeLimit) {
    t->stop = Transfer::Stop::HandshakeTimeout;
    return 1;
  }
  return 0;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

// Sets every option of one request. A required option that fails is an error;
// the ones an older libcurl may not know fall back to their older form or are
// done without.
CURLcode configure(CURL* curl, Transfer& t, const std::string& url, const HeaderList& headers,
                   const std::string& proxy, Millis remaining, const DownloadOptions& options,
                   CURLSH* pool, char* errorBuffer) {
  CURLcode rc = CURLE_OK;
  auto must = [&rc](CURLcode r) {
    if (rc == CURLE_OK && r != CURLE_OK) rc = r;
  };
  must(curl_easy_setopt(curl, CURLOPT_SHARE, pool));
  must(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer));
  must(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()));
  must(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
  must(curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L));
  must(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L));
  must(curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L));
  must(curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L));
  must(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list));
  must(curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent().c_str()));
  must(curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str()));
  must(curl_easy_setopt(curl, CURLOPT_NOPROXY, ""));
  must(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count())));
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
  if (!options.CABundle.empty()) {
    must(curl_easy_setopt(curl, CURLOPT_CAINFO, options.CABundle.c_str()));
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

// The password in a URL's text as written: between the first ":" of the
// user information and the last "@" of the authority; "" when there is none.
// Found by position alone, so a proxy text that does not parse is covered too.
std::string passwordIn(std::string_view text) {
  size_t from = text.find("://");
  from = from == std::string_view::npos ? 0 : from + 3;
  size_t end = text.find_first_of("/?#", from);
  std::string_view authority = text.substr(from, end == std::string_view::npos ? end : end - from);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return "";
  size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return "";
  return std::string(authority.substr(colon + 1, at - colon - 1));
}

// libcurl quotes the proxy it was given in some of its messages, and a proxy
// may carry a password, as may the download URL; neither reaches a message.
std::string withoutSecrets(std::string reason, const std::string& proxy, const std::string& url,
                           const URL& u) {
  auto hide = [&reason](const std::string& secret) {
    static constexpr std::string_view kShown = "REDACTED";
    if (secret.empty()) return;
    for (size_t at = reason.find(secret); at != std::string::npos;
         at = reason.find(secret, at + kShown.size())) {
      reason.replace(at, secret.size(), kShown);
    }
  };
  hide(passwordIn(proxy));
  hide(passwordIn(url));
  if (u.HasPassword) hide(u.Password);
  return reason;
}

// A Location resolved against the URL that was asked for, the way libcurl
// resolves it for a redirect it reports; "" when either does not parse.
std::string resolveLocation(const std::string& base, const std::string& location) {
  CURLU* u = curl_url();
  if (!u) return "";
  std::string resolved;
  char* text = nullptr;
  if (curl_url_set(u, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) ==
          CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK) {
    resolved = text;
  }
  curl_free(text);
  curl_url_cleanup(u);
  return resolved;
}

std::string reasonOf(CURLcode rc, const char* errorBuffer) {
  std::string reason = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason;
}

// The whole exchange; stored is the path of the file made, once it succeeds.
Status download(std::string_view downloadURL, const DownloadTarget& target,
                const DownloadOptions& options, std::string& stored) {
  const Clock::time_point start = Clock::now();
  Result<URL> parsed = parseURL(downloadURL);
  if (!parsed.ok()) return wrapError("request", *parsed.error);
  const ProxyEnv& proxyEnv = options.Proxy ? *options.Proxy : proxyEnvFromProcess();

  URL current = parsed.value;
  std::optional<URL> previous;
  std::optional<ConnectionPool> pool;
  bool dropConnections = false;
  for (int redirects = 0;;) {
    // Made anew after a request whose connection must not be used again, once
    // the handle of that request is gone.
    if (dropConnections) pool.reset();
    dropConnections = false;
    if (!pool) pool.emplace();
    // Handed to libcurl in the standard form (never the raw text) and with the
    // real user information; only the redacted form is ever quoted.
    const std::string url = urlStringWithSecrets(current);
    std::string proxy;
    auto clientError = [&](const std::string& reason) {
      return wrapError("download", makeError("Get \"" + redactURL(url) +
                                             "\": " + withoutSecrets(reason, proxy, url, current)));
    };
    if (current.Scheme != "http" && current.Scheme != "https") {
      return clientError("unsupported protocol scheme \"" + current.Scheme + "\"");
    }
    if (current.Host.empty()) return clientError("no Host in request URL");
    Millis remaining = options.Overall - std::chrono::duration_cast<Millis>(Clock::now() - start);
    if (remaining.count() <= 0) return clientError("Operation timed out");

    EasyHandle handle;
    CURL* curl = handle.curl;
    if (!pool->share || !curl) return clientError(curl_easy_strerror(CURLE_FAILED_INIT));

    HeaderList headers;
    std::string referer = previous ? refererFor(*previous, current) : "";
    if (!headers.add("Accept-Encoding: gzip") ||
        (!referer.empty() && !headers.add("Referer: " + referer))) {
      return clientError(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    }
    std::string host, port;
    splitHost(current.Host, host, port);
    if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    proxy = proxyFor(proxyEnv, current.Scheme, host, port);

    Transfer t;
    t.curl = curl;
    t.target = &target;
    t.start = Clock::now();
    t.connectLimit = options.Connect;
    t.handshakeLimit = options.Handshake;
    t.tls = current.Scheme == "https";
    t.tunnel = t.tls && !proxy.empty();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    if (CURLcode rc =
            configure(curl, t, url, headers, proxy, remaining, options, pool->share, errorBuffer)) {
      curl_easy_reset(curl);
      return clientError(curl_easy_strerror(rc));
    }
    CURLcode rc = curl_easy_perform(curl);
    std::string reason = rc == CURLE_OK ? "" : reasonOf(rc, errorBuffer);
    // The handle must keep no pointer into this frame once it returns.
    curl_easy_reset(curl);

    if (t.headerError) return clientError(*t.headerError);
    if (t.createError) return wrapError("create file", *t.createError);
    if (t.fd >= 0) {
      // The file is closed before the response; closing results are not examined.
      close(t.fd);
      t.fd = -1;
      if (rc != CURLE_OK) {
        return wrapError("save file", t.bodyError ? *t.bodyError : makeError(reason));
      }
      if (t.gzip) {
        if (Status err = t.gzip->finish()) return wrapError("save file", *err);
      }
      markFromInternet(t.path, redactURL(url));
      stored = t.path;
      return std::nullopt;
    }
    if (t.stop == Transfer::Stop::AtHeaders) {
      if (!isFollowedRedirect(t.status.Code) || !t.hasLocation) {
        return makeError("download failed: " + t.status.Text);
      }
      if (++redirects >= kMaxRedirects) return clientError("stopped after 10 redirects");
      // The redirect's body broke off before its limit.
      if (rc != CURLE_OK && !t.redirectBodyCut) return clientError(reason);
      // Cut mid-body, its connection is of no further use.
      dropConnections = t.redirectBodyCut;
      // An absolute Location, or one with an authority, is taken as the server
      // sent it: libcurl would turn "http:///x" into a request to host "x".
      Result<URL> sent = parseURL(t.location);
      if (!sent.ok()) return clientError("failed to parse Location header");
      Result<URL> next = sent;
      if (sent.value.Scheme.empty() && !sent.value.HasAuthority) {
        std::string resolved = resolveLocation(url, t.location);
        next = parseURL(resolved);
        if (resolved.empty() || !next.ok()) return clientError("failed to parse Location header");
      } else if (next.value.Scheme.empty()) {
        next.value.Scheme = current.Scheme;
      }
      previous = std::move(current);
      current = std::move(next.value);
      continue;
    }
    if (t.stop == Transfer::Stop::ConnectTimeout) return clientError("connect timeout");
    if (t.stop == Transfer::Stop::HandshakeTimeout) return clientError("TLS handshake timeout");
    if (rc != CURLE_OK) return clientError(reason);
    return clientError("malformed HTTP response");
  }
}

}  // namespace

Result<std::string> downloadFile(std::string_view downloadURL, const DownloadTarget& target) {
  return downloadFileWith(downloadURL, target, DownloadOptions{});
}

Result<std::string> downloadFileWith(std::string_view downloadURL, const DownloadTarget& target,
                                     const DownloadOptions& options) {
  std::string stored;
  if (Status err = download(downloadURL, target, options, stored)) {
    return std::move(*err);
  }
  return success(std::move(stored));
}
