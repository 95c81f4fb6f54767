#include "download.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ca_trust.h"
#include "curl_session.h"
#include "host_name.h"
#include "redact.h"
#include "redirects.h"
#include "text.h"
#include "tls_config.h"
#include "transfer.h"
#include "url.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// An error of the HTTP client, quoting the request's URL redacted and with
// every secret the client was handed hidden from its message.
Error clientError(const URL& current, std::string_view proxy, const std::string& reason) {
  return wrapError("download", makeError("Get \"" + redactURL(current) +
                                         "\": " + withoutSecrets(reason, proxy, current)));
}

// Why a request to current is never made; nothing when it may be.
std::optional<std::string> refusal(const URL& current, Millis remaining) {
  if (current.Scheme != "http" && current.Scheme != "https") {
    return "unsupported protocol scheme \"" + current.Scheme + "\"";
  }
  if (current.Host.empty()) return "no Host in request URL";
  if (remaining.count() <= 0) return "Operation timed out";
  return std::nullopt;
}

// The trust a download's TLS goes by: the one a test gives, else the system's.
CATrust trustFor(const DownloadOptions& options) {
  if (options.CABundle.empty() && options.CADir.empty()) return systemCATrust();
  return CATrust{options.CADir, options.CABundle};
}

// sent and previous are the requests as they go out, their hosts in ASCII
// form: libcurl, the proxy choice (NO_PROXY included) and the Referer see
// only that form.
Result<RequestSetup> setupFor(const URL& sent, const std::optional<URL>& previous, Millis remaining,
                              const ProxyEnv& proxyEnv) {
  RequestSetup setup;
  // Handed to libcurl in the standard form (never the raw text) and with the
  // real user information; only the redacted form is ever quoted.
  setup.URL = urlStringWithSecrets(sent);
  if (previous) setup.Referer = refererFor(*previous, sent);
  auto [host, port] = splitHostPort(sent.Host, HostPortForm::Authority);
  if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  // A proxy that cannot be used ends the request: it never goes out directly.
  Result<std::string> proxy = proxyFor(proxyEnv, sent.Scheme, host, port);
  if (!proxy.ok()) return *proxy.error;
  setup.Proxy = std::move(proxy.value);
  setup.Remaining = remaining;
  return success(std::move(setup));
}

// Whether a hop is tried once more with the bundle: when its TLS handshake, or
// its proxy's, failed while the folder was in use, which is before any request
// goes out. The folder is read while the handshake verifies a certificate,
// and an entry that fails to load there fails it with whatever part of OpenSSL
// refused the entry (PEM, ASN.1, X.509, a system call), which libcurl gives as
// a handshake error, not as a failed verification; so every handshake failure
// counts, at the cost of one more handshake for a hop that fails anyway. A
// failure after the handshake, where the request may have gone out and the
// folder plays no part, and the program's own limits, are never tried again;
// nor is anything else.
bool retryWithBundle(CURLcode rc, const Transfer& t) {
  bool handshake = rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE ||
                   rc == CURLE_SSL_CONNECT_ERROR;
  return handshake && t.throughDir && t.stop == Transfer::Stop::None && t.status.Code == 0 &&
         !t.headersDone && !t.file.valid();
}

// The end of a request whose body went to the file: the file is closed
// before anything else (closing results are not examined), then judged. It was
// marked as soon as it was made, so whatever is kept of it carries the mark.
Result<std::string> keptBody(Transfer& t, CURLcode rc, const std::string& reason) {
  t.file.reset();
  if (rc != CURLE_OK || t.bodyError) {
    if (t.stop == Transfer::Stop::Cancelled) return wrapError("save file", makeError("cancelled"));
    return wrapError("save file", t.bodyError ? *t.bodyError : makeError(reason));
  }
  if (t.gzip) {
    if (Status err = t.gzip->finish()) return wrapError("save file", *err);
  }
  return success(std::move(t.path));
}

// Why a request that stored nothing and is not followed failed.
std::string failureOf(const Transfer& t, CURLcode rc, const std::string& reason) {
  if (t.stop == Transfer::Stop::ConnectTimeout) return "connect timeout";
  if (t.stop == Transfer::Stop::HandshakeTimeout) return "TLS handshake timeout";
  if (t.stop == Transfer::Stop::Cancelled) return "cancelled";
  if (rc != CURLE_OK) return reason;
  return "malformed HTTP response";
}

// The whole exchange: one request per link of the redirect chain, each judged
// once it is over. Gives the path of the file made; a failure that keeps the
// file it made sets kept to its path.
Result<std::string> fetch(const URL& first, const DownloadTarget& target,
                          const DownloadOptions& options, std::string* kept) {
  const Clock::time_point start = Clock::now();
  // Progress is paced over the whole chain: the first second counts from the
  // first request, whatever the redirects.
  ProgressPacer pacer{start, std::nullopt};
  const ProxyEnv& proxyEnv = options.Proxy ? *options.Proxy : proxyEnvFromProcess();
  // The trust and OpenSSL's configuration are looked up only once a hop uses
  // TLS, so that a plain-http download never reads them.
  std::optional<CATrust> trust;
  bool bundleOnly = false;  // this hop already failed through the folder

  // current is the URL as the link or a Location gave it, which every error
  // quotes and every Location resolves against; previous is the last request
  // as it went out.
  URL current = first;
  std::optional<URL> previous;
  ConnectionPool pool;
  for (int redirects = 0;;) {
    Millis remaining = options.Overall - std::chrono::duration_cast<Millis>(Clock::now() - start);
    if (std::optional<std::string> refused = refusal(current, remaining)) {
      return clientError(current, "", *refused);
    }
    std::optional<URL> sent = withASCIIHost(current);
    if (!sent) return clientError(current, "", "invalid host name");
    EasyHandle handle;
    if (!pool.share || !handle.curl) {
      return clientError(current, "", curl_easy_strerror(CURLE_FAILED_INIT));
    }
    Result<RequestSetup> prepared = setupFor(*sent, previous, remaining, proxyEnv);
    if (!prepared.ok()) return clientError(current, "", prepared.error->message);
    RequestSetup& setup = prepared.value;
    const bool tlsProxy =
        equalsIgnoringAsciiCase(std::string_view(setup.Proxy).substr(0, 8), "https://");
    if ((current.Scheme == "https" || tlsProxy) && !trust) {
      startTlsOnce();
      trust = trustFor(options);
      // OpenSSL opens the folder's entries by name and reads them to their
      // end, so a folder with anything but regular files at its hash names
      // (a FIFO, a device) is passed over for the bundle; checked once a
      // download, as the trust is looked up.
      if (!trust->dir.empty() && !hashLinksAreRegularFiles(trust->dir)) trust->dir.clear();
    }
    if (trust) setup.Trust = *trust;
    setup.UseDir = !setup.Trust.dir.empty() && !bundleOnly;
    // A bundle that is no regular file is never handed to OpenSSL, which would
    // read a FIFO or a device without end.
    if (!setup.UseDir && !setup.Trust.bundle.empty() && !readsWithoutBlocking(setup.Trust.bundle)) {
      return clientError(current, setup.Proxy,
                         "the CA bundle " + setup.Trust.bundle + " is not a regular file");
    }

    Transfer t;
    t.curl = handle.curl;
    t.target = &target;
    t.dataURL = redactURL(current);
    t.start = Clock::now();
    t.connectLimit = options.Connect;
    t.handshakeLimit = options.Handshake;
    t.tls = current.Scheme == "https";
    t.tunnel = t.tls && !setup.Proxy.empty();
    t.shown = options.Shown;
    t.pacer = &pacer;
    if (CURLcode rc = configure(handle, t, setup, pool.share)) {
      curl_easy_reset(handle.curl);
      return clientError(current, setup.Proxy, curl_easy_strerror(rc));
    }
    CURLcode rc = curl_easy_perform(handle.curl);
    std::string reason = rc == CURLE_OK ? "" : reasonOf(rc, handle);
    // The handle must keep no pointer into this frame once it returns.
    curl_easy_reset(handle.curl);
    // A second try needs time left, or it would only replace the first
    // failure's text with a time-out.
    if (retryWithBundle(rc, t) && Clock::now() - start < options.Overall) {
      bundleOnly = true;
      continue;
    }
    // Every byte received reaches the file before the request is judged.
    endBody(t);

    if (t.headerError) return clientError(current, setup.Proxy, *t.headerError);
    if (t.createError) return wrapError("create file", *t.createError);
    if (t.webPage) {
      return makeError("download failed: " + t.status.Text +
                       ": the server sent a web page, not the file");
    }
    if (t.file.valid()) {
      const std::string made = t.path;
      Result<std::string> stored = keptBody(t, rc, reason);
      if (!stored.ok() && kept) *kept = made;
      return stored;
    }
    if (t.stop != Transfer::Stop::AtHeaders) {
      return clientError(current, setup.Proxy, failureOf(t, rc, reason));
    }
    if (!t.redirect) return makeError("download failed: " + t.status.Text);
    if (++redirects >= kMaxRedirects) {
      return clientError(current, setup.Proxy, "stopped after 10 redirects");
    }
    // The redirect's body broke off before its limit.
    if (rc != CURLE_OK && !t.redirectBodyCut) return clientError(current, setup.Proxy, reason);
    std::optional<URL> next = redirectTarget(current, t.location);
    if (!next) return clientError(current, setup.Proxy, "failed to parse Location header");
    previous = std::move(*sent);
    current = std::move(*next);
    bundleOnly = false;
  }
}

}  // namespace

Result<std::string> downloadFile(const URL& downloadURL, const DownloadTarget& target,
                                 const DownloadOptions& options, std::string* kept) {
  return fetch(downloadURL, target, options, kept);
}
