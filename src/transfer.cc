#include "transfer.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>
#include <utility>

#include "content_length.h"
#include "file_paths.h"
#include "mark.h"
#include "naming.h"
#include "redirects.h"
#include "text.h"

namespace {

using Clock = Transfer::Clock;

// Blanks at both ends, and the line end: at the end, blanks, CRs and LFs go in
// whatever mix they come ("v\r \r\n" is "v"), so the two trims take turns
// until neither finds anything.
std::string_view trimField(std::string_view s) {
  std::string_view before;
  do {
    before = s;
    s = trimBlanks(trimLineEnd(s));
  } while (s.size() != before.size());
  return s;
}

struct CreatedFile {
  UniqueFd fd;
  std::string path;
};

// O_EXCL and O_NOFOLLOW: a name taken since it was chosen, or a link planted
// there, is never written through. Another process that chose the same free
// name may have made it first; the next free name is taken then, passing over
// each one found taken, so that every download keeps its own file.
Result<CreatedFile> createTargetFile(const DownloadTarget& target) {
  std::set<std::string> taken;
  std::string path = uniquePath(target.Dir, target.Name);
  for (int retries = 0;; ++retries) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return success(CreatedFile{UniqueFd(fd), path});
    int err = errno;
    if (err != EEXIST || retries == kNameRetries) {
      return fsError("open", path, err);
    }
    taken.insert(path);
    path = uniquePathSkipping(target.Dir, target.Name, taken);
  }
}

// Made once the body may go to it, and marked before any body byte: a
// download that breaks off leaves a partial file, and that one must carry the
// mark as much as a whole one.
Status makeFile(Transfer& t) {
  Result<CreatedFile> file = createTargetFile(*t.target);
  if (!file.ok()) {
    t.bodyWanted = false;
    t.createError = file.error;
    return std::move(file.error);
  }
  t.file = std::move(file.value.fd);
  t.path = std::move(file.value.path);
  markFromInternet(t.path, t.dataURL);
  return std::nullopt;
}

Status writeHeld(Transfer& t) {
  Status err = writeAll(t.file.get(), t.held, t.path);
  t.held.clear();
  return err;
}

// Appends to what is held and writes it out each time it is full.
Status keepBytes(Transfer& t, std::string_view bytes) {
  while (!bytes.empty()) {
    size_t take = std::min(bytes.size(), kHeldBytes - t.held.size());
    t.held.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (t.held.size() == kHeldBytes) {
      if (Status err = writeHeld(t)) return err;
    }
  }
  return std::nullopt;
}

// A body that a browser would show as a page: its media type says HTML and
// the name it is stored under is not a page's.
bool mayBeWebPage(const Transfer& t) {
  if (!t.contentType) return false;
  std::string_view value = *t.contentType;
  std::string_view type = trimBlanks(value.substr(0, value.find(';')));
  if (!equalsIgnoringAsciiCase(type, "text/html") &&
      !equalsIgnoringAsciiCase(type, "application/xhtml+xml")) {
    return false;
  }
  std::string name = asciiLower(t.target->Name);
  return !hasSuffix(name, ".htm") && !hasSuffix(name, ".html") && !hasSuffix(name, ".xhtml");
}

enum class Opening { Undecided, Page, Other };

// Whether the first bytes open an HTML document: after the blanks HTML skips
// (and a UTF-8 byte order mark before them, which browsers skip as well),
// "<!doctype html" or "<html" in any case. Undecided while they could still.
// skipped counts the leading bytes already found to be skipped, so that a body
// trickled in tiny pieces is not read again from its start for each piece.
Opening openingOf(std::string_view start, size_t& skipped) {
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  if (skipped == 0) {
    if (start.size() < bom.size() && bom.substr(0, start.size()) == start) {
      return Opening::Undecided;
    }
    if (hasPrefix(start, bom)) skipped = bom.size();
  }
  size_t first = start.find_first_not_of(" \t\n\f\r", skipped);
  if (first == std::string_view::npos) {
    skipped = start.size();
    return Opening::Undecided;
  }
  skipped = first;
  start.remove_prefix(first);
  bool mayStill = false;
  for (std::string_view page : {std::string_view("<!doctype html"), std::string_view("<html")}) {
    size_t n = std::min(start.size(), page.size());
    if (!equalsIgnoringAsciiCase(start.substr(0, n), page.substr(0, n))) continue;
    if (n == page.size()) return Opening::Page;
    mayStill = true;
  }
  return mayStill ? Opening::Undecided : Opening::Other;
}

// The next bytes of a 2xx body (decoded, for gzip). While the file waits,
// they are only held; once they decide, a page is refused, and anything else
// gets its file, with what was held first. Blanks alone that fill what may be
// held open no page.
Status takeBody(Transfer& t, std::string_view bytes) {
  if (t.sniffing) {
    size_t take = std::min(bytes.size(), kHeldBytes - t.held.size());
    t.held.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    Opening opening = openingOf(t.held, t.skipped);
    if (opening == Opening::Undecided && t.held.size() < kHeldBytes) return std::nullopt;
    t.sniffing = false;
    if (opening == Opening::Page) {
      t.webPage = true;
      t.bodyWanted = false;
      t.held.clear();
      return makeError("a web page");
    }
    if (Status err = makeFile(t)) return err;
  }
  return keepBytes(t, bytes);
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

}  // namespace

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
    t->contentType.reset();
    t->contentLength.reset();
    return n;
  }
  std::string_view bare = trimField(line);
  if (!bare.empty()) {
    size_t colon = bare.find(':');
    if (colon == std::string_view::npos) return n;
    std::string_view name = trimField(bare.substr(0, colon));
    std::string_view value = trimField(bare.substr(colon + 1));
    if (equalsIgnoringAsciiCase(name, "Location") && !value.empty()) {
      t->hasLocation = true;
      t->location = std::string(value);
    }
    if (equalsIgnoringAsciiCase(name, "Content-Encoding") && !t->contentEncoding) {
      t->contentEncoding = std::string(value);
    }
    if (equalsIgnoringAsciiCase(name, "Content-Type")) t->contentType = std::string(value);
    // libcurl drops a length it cannot hold and reads until the close, taking
    // a cut-off body for a whole one. Interim 1xx blocks carry no body.
    if (equalsIgnoringAsciiCase(name, "Content-Length") && t->status.Code >= 200) {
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
  t->bodyWanted = true;
  t->held.reserve(kHeldBytes);
  if (t->contentEncoding && equalsIgnoringAsciiCase(*t->contentEncoding, "gzip"))
    t->gzip = std::make_unique<GzipDecoder>();
  if (mayBeWebPage(*t)) {
    t->sniffing = true;
    return n;
  }
  return makeFile(*t) ? 0 : n;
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
  if (!t->bodyWanted) return 0;
  std::string_view piece(data, n);
  Status err;
  if (t->gzip) {
    err = t->gzip->feed(piece, [t](std::string_view decoded) { return takeBody(*t, decoded); });
  } else {
    err = takeBody(*t, piece);
  }
  if (err) {
    if (!t->webPage && !t->createError) t->bodyError = std::move(err);
    return 0;
  }
  return n;
}

void endBody(Transfer& t) {
  if (t.sniffing) {
    t.sniffing = false;
    if (makeFile(t)) return;
  }
  if (!t.file.valid() || t.held.empty()) return;
  Status err = writeHeld(t);
  if (err && !t.bodyError) t.bodyError = std::move(err);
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

// Times name lookup with TCP connect, and the TLS handshake, which libcurl
// cannot limit apart. Once the request has gone out, the connection phase is
// over (a reused connection opens no socket at all).
int onProgress(void* user, curl_off_t bodyTotal, curl_off_t bodyNow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->shown) {
    if (t->shown->Cancelled && t->shown->Cancelled()) {
      t->stop = Transfer::Stop::Cancelled;
      return 1;
    }
    if (t->shown->Progress && t->pacer && t->pacer->due(Clock::now())) {
      // Only the body that is stored counts: a redirect's is dropped.
      DownloadProgress p{t->target ? t->target->Name : "", 0, std::nullopt};
      if (t->bodyWanted) {
        p.Received = bodyNow > 0 ? static_cast<uint64_t>(bodyNow) : 0;
        if (bodyTotal > 0) p.Total = static_cast<uint64_t>(bodyTotal);
      }
      t->shown->Progress(p);
    }
  }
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
