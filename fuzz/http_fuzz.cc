// Whatever a server answers, the download ends with a one-line error or a
// stored body, never a crash, and never quotes the token of the URL it asked
// for. Each input is sent byte for byte as the whole response by a server on
// 127.0.0.1, which then closes the connection.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "download.h"
#include "download_fetch.h"
#include "env.h"
#include "errors.h"
#include "file_paths.h"
#include "loopback.h"
#include "text.h"
#include "unique_fd.h"

namespace {

struct Server {
  int listenFd = -1;  // held for the life of the process, as the thread that serves it
  int port = 0;
  std::mutex mu;
  std::string response;

  Server() {
    LoopbackListener listener = listenOnLoopback(16);
    if (!listener.fd.valid()) std::abort();
    port = listener.port;
    listenFd = listener.fd.release();
    std::thread([this] { serve(); }).detach();
  }

  void serve() {
    for (;;) {
      UniqueFd conn = acceptLoopback(listenFd);
      if (!conn.valid()) continue;
      int c = conn.get();
      // Whatever was asked, the answer is the input.
      readRequestHead(c, 1000);
      std::string out;
      {
        std::lock_guard<std::mutex> lock(mu);
        out = response;
      }
      for (size_t sent = 0; sent < out.size();) {
        ssize_t n = send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
    }
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

// The token of the URL asked for, in lower case. It begins with a character
// that nothing the program does to a text can make: a percent-escape ends in
// a hex digit, a log escape in a hex digit or a letter, a case change in a
// letter, and "~" itself is never escaped. So the program spells the token
// only by quoting the URL asked for or by echoing the server's own bytes.
constexpr std::string_view kToken = "~fuzzsecret";

bool holdsToken(std::string_view text) {
  return asciiLower(text).find(kToken) != std::string::npos;
}

// One pass of percent-decoding, lenient: a "%" that starts no escape stays.
std::string percentDecoded(std::string_view s) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Whether the server's bytes hold the token in some form the program could
// write them back in: in any letter case, with their escapes decoded however
// often a part is decoded on the way. Decoding never undoes a token once it
// shows ("%~" is no escape), so the fully decoded text is the one to search.
bool serverSentToken(std::string_view sent) {
  std::string text(sent);
  for (std::string next; (next = percentDecoded(text)) != text;) text = std::move(next);
  return holdsToken(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Server server;
  static std::string dir = [] {
    std::string d = joinPath(tempDir(), "cvb-http-fuzz-XXXXXX");
    check(mkdtemp(d.data()) != nullptr);
    return d;
  }();
  {
    std::lock_guard<std::mutex> lock(server.mu);
    server.response.assign(reinterpret_cast<const char*>(data), size);
  }
  const std::string target = dir + "/model.stl";
  unlink(target.c_str());
  const std::string url =
      "http://127.0.0.1:" + std::to_string(server.port) + "/m.stl?token=~FUZZSECRET";

  DownloadOptions options;
  options.Overall = std::chrono::milliseconds(3000);
  ProxyEnv noProxy;
  options.Proxy = &noProxy;
  Status err = downloadText(url, {dir, "model.stl"}, options).error;

  struct stat st;
  const bool stored = stat(target.c_str(), &st) == 0;
  if (!err) {
    check(stored);
    return 0;
  }
  const std::string& text = err->message;
  check(!text.empty());
  check(text.find('\n') == std::string::npos && text.find('\r') == std::string::npos);
  // Unless the server itself sent the token (in a Location, say), the token of
  // the URL that was asked for never shows, in any case.
  if (holdsToken(text)) {
    check(serverSentToken(std::string_view(reinterpret_cast<const char*>(data), size)));
  }
  // No file unless the body had begun: a refused status or a failed request
  // leaves nothing behind.
  if (text.rfind("download failed: ", 0) == 0 || text.rfind("download: ", 0) == 0) {
    check(!stored);
  }
  return 0;
}
