#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "loopback.h"
#include "support.h"
#include "text.h"

namespace {

// A server that cannot listen has no test to run: that is an exception.
int listenLoopback(int backlog, int& port) {
  LoopbackListener listener = listenOnLoopback(backlog);
  if (!listener.fd.valid()) {
    throw std::runtime_error(std::string("listen on 127.0.0.1: ") + std::strerror(errno));
  }
  port = listener.port;
  return listener.fd.release();
}

// The CA and the server certificate, made afresh for every TLS server: an
// EC P-256 CA and a leaf for 127.0.0.1 and localhost signed by it.
struct Pki {
  EVP_PKEY* caKey = nullptr;
  X509* ca = nullptr;
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  ~Pki() {
    X509_free(cert);
    EVP_PKEY_free(key);
    X509_free(ca);
    EVP_PKEY_free(caKey);
  }
};

void addExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
  if (!ext) throw std::runtime_error("bad certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509* makeCert(EVP_PKEY* key, EVP_PKEY* signer, X509* issuer, const char* cn, long serial) {
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 2 * 86400);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
  addExtension(x, &ctx, NID_subject_key_identifier, "hash");
  if (issuer) {
    addExtension(x, &ctx, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(x, &ctx, NID_key_usage, "critical,digitalSignature");
    addExtension(x, &ctx, NID_ext_key_usage, "serverAuth");
    addExtension(x, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(x, &ctx, NID_authority_key_identifier, "keyid:always");
  } else {
    addExtension(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  if (!X509_sign(x, signer, EVP_sha256())) throw std::runtime_error("signing failed");
  return x;
}

void makePki(Pki& p) {
  p.caKey = EVP_EC_gen("P-256");
  p.key = EVP_EC_gen("P-256");
  if (!p.caKey || !p.key) throw std::runtime_error("key generation failed");
  p.ca = makeCert(p.caKey, p.caKey, nullptr, "Test CA", 1);
  p.cert = makeCert(p.key, p.caKey, p.ca, "127.0.0.1", 2);
}

}  // namespace

TestPki writeTestPki(const std::string& dir) {
  Pki p;
  makePki(p);
  TestPki files{dir + "/ca.pem", dir + "/cert.pem", dir + "/key.pem"};
  FILE* ca = fopen(files.caFile.c_str(), "w");
  FILE* cert = fopen(files.certFile.c_str(), "w");
  FILE* key = fopen(files.keyFile.c_str(), "w");
  if (!ca || !cert || !key) throw std::runtime_error("cannot write the PEM files");
  PEM_write_X509(ca, p.ca);
  PEM_write_X509(cert, p.cert);
  PEM_write_PrivateKey(key, p.key, nullptr, nullptr, 0, nullptr, nullptr);
  fclose(ca);
  fclose(cert);
  fclose(key);
  return files;
}

std::string hashLinkName(const std::string& caFile) {
  FILE* f = fopen(caFile.c_str(), "r");
  if (!f) throw std::runtime_error("cannot read " + caFile);
  X509* ca = PEM_read_X509(f, nullptr, nullptr, nullptr);
  fclose(f);
  if (!ca) throw std::runtime_error("no certificate in " + caFile);
  char name[32];
  snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca));
  X509_free(ca);
  return name;
}

void addToHashedDir(const std::string& dir, const std::string& caFile) {
  const std::string name = hashLinkName(caFile);
  if (symlink(caFile.c_str(), (dir + "/" + name).c_str()) != 0) {
    throw std::runtime_error("cannot link " + caFile + " into " + dir);
  }
}

struct TestHttpServer::Tls {
  Pki pki;
  SSL_CTX* ctx = nullptr;
  ~Tls() { SSL_CTX_free(ctx); }
};

namespace {

// One accepted connection, plain or TLS.
struct Conn {
  int fd = -1;
  SSL* ssl = nullptr;
  ~Conn() { SSL_free(ssl); }
  ssize_t read(char* buf, size_t n) {
    if (ssl) {
      int r = SSL_read(ssl, buf, static_cast<int>(n));
      return r > 0 ? r : -1;
    }
    for (;;) {
      ssize_t r = recv(fd, buf, n, 0);
      if (r < 0 && errno == EINTR) continue;
      return r;
    }
  }
  bool write(std::string_view data) {
    while (!data.empty()) {
      ssize_t r;
      if (ssl) {
        r = SSL_write(ssl, data.data(), static_cast<int>(data.size()));
        if (r <= 0) return false;
      } else {
        r = send(fd, data.data(), data.size(), 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
      }
      data.remove_prefix(static_cast<size_t>(r));
    }
    return true;
  }
};

bool parseRequest(std::string_view head, RecordedRequest& req) {
  size_t eol = head.find("\r\n");
  std::string_view line = head.substr(0, eol);
  size_t a = line.find(' ');
  size_t b = line.rfind(' ');
  if (a == std::string_view::npos || a == b) return false;
  req.method = std::string(line.substr(0, a));
  req.target = std::string(line.substr(a + 1, b - a - 1));
  req.version = std::string(line.substr(b + 1));
  std::string_view rest = eol == std::string_view::npos ? "" : head.substr(eol + 2);
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
    size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = field.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    req.headers.emplace_back(std::string(field.substr(0, colon)), std::string(value));
  }
  return true;
}

// The route key: the path of the target, for origin and absolute forms alike.
std::string routeKey(const std::string& target) {
  std::string path = target;
  size_t scheme = path.find("://");
  if (scheme != std::string::npos && path.find('/') > scheme) {
    size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  return path.substr(0, path.find('?'));
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (equalsIgnoringAsciiCase(k, name)) return v;
  }
  return "";
}

bool RecordedRequest::hasHeader(std::string_view name) const {
  for (const auto& h : headers) {
    if (equalsIgnoringAsciiCase(h.first, name)) return true;
  }
  return false;
}

ScriptedResponse redirectTo(int code, const std::string& location) {
  ScriptedResponse r;
  r.status = std::to_string(code) + " Redirect";
  r.headers = {"Location: " + location};
  r.body = "moved";
  return r;
}

TestHttpServer::TestHttpServer() : TestHttpServer(Options{}) {}

TestHttpServer::TestHttpServer(Options options) : options_(options) {
  // A client that hangs up mid-response must not end the test process.
  signal(SIGPIPE, SIG_IGN);
  if (options_.tls) {
    tls_ = std::make_unique<Tls>();
    Pki& p = tls_->pki;
    makePki(p);
    std::string tmpl = tempFolder() + "/cvb-ca-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    caDir_ = tmpl;
    caFile_ = caDir_ + "/ca.pem";
    FILE* f = fopen(caFile_.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write the CA file");
    PEM_write_X509(f, p.ca);
    fclose(f);
    tls_->ctx = SSL_CTX_new(TLS_server_method());
    if (!tls_->ctx || SSL_CTX_use_certificate(tls_->ctx, p.cert) != 1 ||
        SSL_CTX_use_PrivateKey(tls_->ctx, p.key) != 1 ||
        (options_.tls12Only && SSL_CTX_set_max_proto_version(tls_->ctx, TLS1_2_VERSION) != 1)) {
      throw std::runtime_error("TLS set-up failed");
    }
  }
  listenFd_ = listenLoopback(64, port_);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (int fd : open_) shutdown(fd, SHUT_RDWR);
  }
  wake_.notify_all();
  shutdown(listenFd_, SHUT_RDWR);
  acceptor_.join();
  close(listenFd_);
  for (auto& t : threads_) t.join();
  if (!caFile_.empty()) unlink(caFile_.c_str());
  if (!caDir_.empty()) rmdir(caDir_.c_str());
}

std::string TestHttpServer::url(const std::string& path) const {
  return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
         path;
}

void TestHttpServer::route(const std::string& path, ScriptedResponse response) {
  route(path, Responder([response](const RecordedRequest&) { return response; }));
}

void TestHttpServer::route(const std::string& path, Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(responder);
}

std::vector<RecordedRequest> TestHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool TestHttpServer::pause(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void TestHttpServer::acceptLoop() {
  for (;;) {
    int fd = acceptLoopback(listenFd_).release();
    if (fd < 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      close(fd);
      return;
    }
    ++connections_;
    open_.insert(fd);
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

void TestHttpServer::serve(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  Conn conn;
  conn.fd = fd;
  bool reset = false;
  auto finish = [&] {
    if (conn.ssl && !reset) SSL_shutdown(conn.ssl);
    std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(fd);
    if (reset) {
      linger hard{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    close(fd);
  };
  if (tls_) {
    conn.ssl = SSL_new(tls_->ctx);
    SSL_set_fd(conn.ssl, fd);
    if (SSL_accept(conn.ssl) != 1) {
      reset = true;  // no close_notify on a failed handshake
      finish();
      return;
    }
  }
  std::string pending;
  char buf[16384];
  for (;;) {
    size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = conn.read(buf, sizeof buf);
      if (n <= 0) {
        finish();
        return;
      }
      pending.append(buf, static_cast<size_t>(n));
    }
    RecordedRequest req;
    bool ok = parseRequest(std::string_view(pending).substr(0, end), req);
    pending.erase(0, end + 4);
    if (!ok) break;
    // Request bodies are not expected; one that comes is read and dropped.
    size_t length = std::strtoul(req.header("Content-Length").c_str(), nullptr, 10);
    while (pending.size() < length) {
      ssize_t n = conn.read(buf, sizeof buf);
      if (n <= 0) {
        finish();
        return;
      }
      pending.append(buf, static_cast<size_t>(n));
    }
    pending.erase(0, length);

    Responder responder;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(req);
      auto it = routes_.find(routeKey(req.target));
      if (it != routes_.end()) responder = it->second;
    }
    ScriptedResponse r;
    if (responder) {
      r = responder(req);
    } else {
      r.status = "404 Not Found";
      r.body = "no such path\n";
    }

    if (r.stallMs > 0 && !pause(r.stallMs)) break;
    std::string body = r.raw.empty() ? r.body : r.raw;
    std::string head;
    if (r.raw.empty()) {
      head = "HTTP/1.1 " + r.status + "\r\n";
      bool hasLength = false;
      for (const auto& h : r.headers) {
        head += h + "\r\n";
        const std::string line = asciiLower(h);
        if (line.rfind("content-length:", 0) == 0 || line.rfind("transfer-encoding:", 0) == 0) {
          hasLength = true;
        }
      }
      if (r.contentLength && !hasLength) {
        head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
      }
      head += "\r\n";
    }
    if (r.cutAfter < body.size()) body.resize(r.cutAfter);
    bool sent = conn.write(head);
    if (sent && r.trickleBytes > 0) {
      for (size_t at = 0; sent && at < body.size(); at += r.trickleBytes) {
        if (!pause(r.trickleMs)) {
          sent = false;
          break;
        }
        sent = conn.write(std::string_view(body).substr(at, r.trickleBytes));
      }
    } else if (sent) {
      sent = conn.write(body);
    }
    if (sent && r.endless) {
      const std::string filler(16384, 'x');
      while (conn.write(filler) && !stopping_) {
      }
      break;
    }
    if (sent && !r.push.empty()) {
      sent = pause(r.pushMs) && conn.write(r.push);
      if (sent) ++pushes_;
    }
    reset = r.reset;
    if (!sent || !r.raw.empty() || r.reset || r.close || r.cutAfter != std::string::npos) break;
  }
  finish();
}

StalledListener::StalledListener() {
  listenFd_ = listenLoopback(0, port_);
  // A backlog of 0 still queues a connection or two; fill the queue so that the
  // next handshake gets no answer at all.
  for (int i = 0; i < 4; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    sockaddr_in addr = loopbackAddress(port_);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers_.push_back(fd);
  }
  usleep(100 * 1000);
}

StalledListener::~StalledListener() {
  for (int fd : fillers_) close(fd);
  close(listenFd_);
}
