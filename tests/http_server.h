// A scripted HTTP/1.1 server on 127.0.0.1 for tests: an ephemeral port, one
// thread per connection, a response chosen by request path, every request
// recorded; optionally TLS with a CA made when the server starts. It listens on
// loopback only and stops, closing every connection, when destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct RecordedRequest {
  std::string method;
  std::string target;  // as sent: a path, or an absolute URL through a proxy
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
  // The first value of a header (name in any case), or "" when absent.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
};

struct ScriptedResponse {
  std::string status = "200 OK";       // the status line after "HTTP/1.1 "
  std::vector<std::string> headers{};  // "Name: value" lines
  std::string body{};
  bool contentLength = true;            // add a Content-Length of the body's size
  std::string raw{};                    // when not empty, sent byte for byte instead of all above
  int stallMs = 0;                      // pause before the first byte
  size_t trickleBytes = 0;              // when set, the body goes out in pieces of this size...
  int trickleMs = 0;                    // ...with this pause before each
  size_t cutAfter = std::string::npos;  // send only this many body bytes, then close
  bool reset = false;                   // end the connection with a reset instead of a close
  bool close = false;                   // close the connection after this response
  bool endless = false;                 // after the body, filler bytes until the peer hangs up
  std::string push{};                   // sent unasked pushMs after the response, on a kept...
  int pushMs = 0;                       // ...connection, which then serves requests as before
};

// A response that redirects with code (e.g. 302) to location.
ScriptedResponse redirectTo(int code, const std::string& location);

// The gzip form of data, one member.
std::string gzipBytes(std::string_view data);

using Responder = std::function<ScriptedResponse(const RecordedRequest&)>;

class TestHttpServer {
 public:
  struct Options {
    bool tls = false;
    bool tls12Only = false;  // offer no TLS version above 1.2
  };
  TestHttpServer();
  explicit TestHttpServer(Options options);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" (https for a TLS server) followed by path.
  std::string url(const std::string& path) const;
  // The PEM file of the CA that signed the TLS server's certificate.
  const std::string& caFile() const { return caFile_; }

  // Answers requests for path (the target up to "?") with response. A path
  // without a route gets 404.
  void route(const std::string& path, ScriptedResponse response);
  void route(const std::string& path, Responder responder);

  std::vector<RecordedRequest> requests() const;
  int connections() const { return connections_.load(); }
  // How many ScriptedResponse::push texts have gone out.
  int pushes() const { return pushes_.load(); }

 private:
  struct Tls;
  void acceptLoop();
  void serve(int fd);
  bool pause(int ms);  // false when the server is stopping

  Options options_;
  int listenFd_ = -1;
  int port_ = 0;
  std::string caFile_;
  std::string caDir_;
  std::unique_ptr<Tls> tls_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> pushes_{0};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, Responder> routes_;
  std::vector<RecordedRequest> requests_;
  std::set<int> open_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// A CA and a certificate for 127.0.0.1 and localhost signed by it, made afresh
// and written as PEM files into dir, for servers that are not this one.
struct TestPki {
  std::string caFile, certFile, keyFile;
};
TestPki writeTestPki(const std::string& dir);

// The name OpenSSL looks the CA certificate in caFile up by in a CA folder:
// the hash of its subject and ".0" ("1a2b3c4d.0").
std::string hashLinkName(const std::string& caFile);

// Adds the CA certificate in caFile to dir as OpenSSL's CA folders hold them: a
// link named by the hash of its subject ("1a2b3c4d.0") to the file.
void addToHashedDir(const std::string& dir, const std::string& caFile);

// A listening socket on 127.0.0.1 whose queue is full, so that a connection
// attempt to it hangs in the TCP handshake: for connect limits.
class StalledListener {
 public:
  StalledListener();
  ~StalledListener();
  StalledListener(const StalledListener&) = delete;
  StalledListener& operator=(const StalledListener&) = delete;
  int port() const { return port_; }

 private:
  int listenFd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};
