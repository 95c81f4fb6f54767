// The download through the built executable: one link per run against a
// scripted server on 127.0.0.1, with a HOME of the test's own and a stand-in
// `open` that records its arguments. What lands in the download folder, what
// reaches the log, and the proxy taken from the process's environment.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "mark_readback.h"
#include "support.h"
#include "text.h"

// The cases name only the fields of a response that they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// A host that is not loopback, so it goes through a proxy, and needs no name
// lookup. Tests only ever reach it through a proxy on 127.0.0.1.
const std::string kFar = "http://0.0.0.0:9";

struct Bridge {
  TempDir home;
  Bridge() {
    std::filesystem::create_directories(home / "bin");
    makeExecutable(home / "bin/open", "#!/bin/sh\necho \"$@\" >>\"" + home / "opened" + "\"\n");
  }
  std::string downloads() const { return home / "Library/Caches/corvalith-bridge"; }
  // Runs one link to url, named filename, with env on top of HOME and PATH.
  std::vector<std::string> open(const std::string& url, const std::string& filename,
                                EnvChanges env = {}) const {
    env["HOME"] = home.path;
    env["PATH"] = home / "bin";
    for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY",
                             "no_proxy", "ALL_PROXY", "all_proxy"}) {
      if (!env.count(name)) env[name] = std::nullopt;
    }
    RunOptions options;
    options.env = env;
    RunResult r = runBridge(
        {"corvalith://open?url=" + percentEncode(url) + "&filename=" + percentEncode(filename)},
        options);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = logMessages(defaultLogPath(home.path));
    if (!lines.empty()) lines.erase(lines.begin());  // the "open request" line
    return lines;
  }
  std::vector<std::string> stored() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(downloads(), ec)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // What the fake open recorded. It is started and not waited for, so a line
  // that is due may take a moment to appear.
  std::string opened(bool due) const {
    for (int i = 0; due && i < 500 && readFile(home / "opened").empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return readFile(home / "opened");
  }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST(DownloadEndToEnd, StoredFilesAndLoggedFailures) {
  TestHttpServer server;
  std::string cube = "solid cube\nendsolid cube\n";
  server.route("/cube.stl", ScriptedResponse{.body = cube});
  server.route("/packed.3mf",
               ScriptedResponse{.headers = {"Content-Encoding: gzip"}, .body = gzipBytes(cube)});
  server.route("/missing.stl", ScriptedResponse{.status = "404 Not Found"});
  server.route("/teapot.stl", ScriptedResponse{.status = "418 Short and stout"});
  for (int i = 1; i <= 10; ++i) {
    server.route("/r" + std::to_string(i), redirectTo(302, "/r" + std::to_string(i - 1)));
  }
  server.route("/r0", ScriptedResponse{.body = cube});
  // libcurl cannot hold this length and would read until the close.
  server.route("/huge-length.stl", ScriptedResponse{.raw = "HTTP/1.1 200 OK\r\nContent-Length: "
                                                           "99999999999999999999\r\n\r\nabc"});
  struct Case {
    std::string path, filename;
    Lines log;
    std::vector<std::string> files;
  } cases[] = {
      {"/cube.stl", "Cube.stl", {}, {"Cube.stl"}},
      {"/packed.3mf", "packed.3mf", {}, {"packed.3mf"}},
      {"/r9", "chain.stl", {}, {"chain.stl"}},
      {"/missing.stl", "m.stl", {"error: download failed: 404 Not Found"}, {}},
      {"/teapot.stl", "t.stl", {"error: download failed: 418 Short and stout"}, {}},
      {"/r10",
       "c.stl",
       {"error: download: Get \"" + server.url("/r1") + "\": stopped after 10 redirects"},
       {}},
      {"/huge-length.stl",
       "h.stl",
       {"error: download: Get \"" + server.url("/huge-length.stl") + "\": invalid Content-Length"},
       {}},
  };
  for (const auto& c : cases) {
    Bridge b;
    // A stored file has its own line, naming where it went.
    Lines want = c.log;
    if (!c.files.empty()) want.insert(want.begin(), "saved " + b.downloads() + "/" + c.files[0]);
    EXPECT_EQ(b.open(server.url(c.path), c.filename), want) << c.path;
    EXPECT_EQ(b.stored(), c.files) << c.path;
    if (c.files.empty()) {
      EXPECT_EQ(b.opened(false), "") << c.path;
    } else {
      EXPECT_EQ(readFile(b.downloads() + "/" + c.files[0]), cube) << c.path;
      EXPECT_EQ(b.opened(true), b.downloads() + "/" + c.files[0] + "\n") << c.path;
    }
  }
}

TEST(DownloadEndToEnd, SecretsNeverReachTheLog) {
  TestHttpServer server;
  server.route("/to-closed", redirectTo(307, "http://127.0.0.1:1/x?token=second-secret"));
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string url;
    std::string logged;  // the error line's start
  } cases[] = {
      {"http://maker:pass-secret@127.0.0.1:1/m.stl?token=first-secret",
       "error: download: Get \"http://maker:REDACTED@127.0.0.1:1/m.stl?token=REDACTED\": "},
      {"http://127.0.0.1:" + port + "/to-closed?token=first-secret",
       "error: download: Get \"http://127.0.0.1:1/x?token=REDACTED\": "},
  };
  for (const auto& c : cases) {
    Bridge b;
    Lines log = b.open(c.url, "m.stl");
    ASSERT_EQ(log.size(), 1u) << c.url;
    EXPECT_TRUE(hasPrefix(log[0], c.logged)) << log[0];
    std::string whole = readFile(defaultLogPath(b.home.path));
    for (const char* secret : {"pass-secret", "first-secret", "second-secret"}) {
      EXPECT_EQ(whole.find(secret), std::string::npos) << whole;
    }
    EXPECT_EQ(b.stored(), std::vector<std::string>{});
  }
}

TEST(DownloadEndToEnd, SignedLinkLogsAndMarksNoSignature) {
  TestHttpServer server;
  const std::string cube = "solid cube\nendsolid cube\n";
  server.route("/cube.stl", ScriptedResponse{.body = cube});
  Bridge b;
  const std::string stored = b.downloads() + "/c.stl";
  EXPECT_EQ(b.open(server.url("/cube.stl?X-Amz-Date=20260101T0Z&X-Amz-Signature=5ec12e7"), "c.stl"),
            Lines{"saved " + stored});
  const std::string shown = server.url("/cube.stl?X-Amz-Date=20260101T0Z&X-Amz-Signature=REDACTED");
  Lines log = logMessages(defaultLogPath(b.home.path));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "open request slicer= url=" + shown + " filename=c.stl");
  std::string whole = readFile(defaultLogPath(b.home.path));
  EXPECT_EQ(whole.find("5ec12e7"), std::string::npos) << whole;
  EXPECT_EQ(readFile(stored), cube);
  // Unset on a file system without user attributes, and on macOS.
  if (std::optional<std::string> origin = markedOrigin(stored)) {
    EXPECT_EQ(*origin, shown);
  }
  EXPECT_EQ(b.opened(true), stored + "\n");
}

TEST(DownloadEndToEnd, ProxyFromTheEnvironment) {
  TestHttpServer proxy;
  TestHttpServer other;
  TestHttpServer origin;
  proxy.route("/cube.stl", ScriptedResponse{.body = "through the proxy"});
  other.route("/cube.stl", ScriptedResponse{.body = "through the other proxy"});
  origin.route("/cube.stl", ScriptedResponse{.body = "direct"});
  std::string proxyAddr = "127.0.0.1:" + std::to_string(proxy.port());
  std::string otherAddr = "http://127.0.0.1:" + std::to_string(other.port());
  struct Case {
    const char* name;
    std::string url;
    EnvChanges env;
    std::string stored;
  } cases[] = {
      {"upper case", kFar + "/cube.stl", {{"HTTP_PROXY", proxyAddr}}, "through the proxy"},
      {"lower case", kFar + "/cube.stl", {{"http_proxy", proxyAddr}}, "through the proxy"},
      {"upper before lower",
       kFar + "/cube.stl",
       {{"HTTP_PROXY", proxyAddr}, {"http_proxy", otherAddr}},
       "through the proxy"},
      {"ALL_PROXY is not used, loopback never proxied",
       origin.url("/cube.stl"),
       {{"ALL_PROXY", otherAddr}, {"HTTP_PROXY", otherAddr}, {"NO_PROXY", ""}},
       "direct"},
      {"the https proxy is not for http",
       kFar + "/cube.stl",
       {{"HTTPS_PROXY", otherAddr}, {"HTTP_PROXY", proxyAddr}},
       "through the proxy"},
  };
  for (auto& c : cases) {
    Bridge b;
    EXPECT_EQ(b.open(c.url, "cube.stl", c.env), Lines{"saved " + b.downloads() + "/cube.stl"})
        << c.name;
    EXPECT_EQ(readFile(b.downloads() + "/cube.stl"), c.stored) << c.name;
  }
  for (const auto& req : proxy.requests()) EXPECT_EQ(req.target, kFar + "/cube.stl");
  EXPECT_TRUE(other.requests().empty());
}

TEST(DownloadEndToEnd, NoProxyFromTheEnvironment) {
  TestHttpServer proxy;
  proxy.route("/cube.stl", ScriptedResponse{.body = "through the proxy"});
  // Only cases that go through the proxy on 127.0.0.1 run here: a host that
  // NO_PROXY exempts would be reached directly, and no test connects to
  // anything outside the loopback range. Which hosts NO_PROXY exempts is
  // pinned by the proxy choice's own tests; this shows the variable is read.
  const std::string url = kFar + "/cube.stl";
  const std::string proxyAddr = "127.0.0.1:" + std::to_string(proxy.port());
  const EnvChanges cases[] = {
      {},
      {{"NO_PROXY", "0.0.0.0:1"}},
      {{"NO_PROXY", "example.com"}},
      {{"no_proxy", "10.0.0.0/8"}},
  };
  for (EnvChanges env : cases) {
    env["HTTP_PROXY"] = proxyAddr;
    Bridge b;
    EXPECT_EQ(b.open(url, "cube.stl", env), Lines{"saved " + b.downloads() + "/cube.stl"});
    EXPECT_EQ(readFile(b.downloads() + "/cube.stl"), "through the proxy");
  }
  EXPECT_EQ(proxy.requests().size(), std::size(cases));
  for (const auto& req : proxy.requests()) EXPECT_EQ(req.target, url);
}

TEST(DownloadEndToEnd, SimultaneousRunsOnOneLinkEachKeepTheirOwnFile) {
  constexpr size_t kRuns = 20;
  TestHttpServer server;
  const std::string model = "solid cube\nendsolid cube\n";
  // No answer before every run has asked, so that all of them have chosen
  // the same free name before the first file is made.
  server.route("/cube.stl", Responder([&](const RecordedRequest&) {
                 for (int i = 0; i < 1000 && server.requests().size() < kRuns; ++i) {
                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 }
                 return ScriptedResponse{.body = model};
               }));
  Bridge b;
  std::vector<std::thread> runs;
  for (size_t i = 0; i < kRuns; ++i) {
    runs.emplace_back([&] { b.open(server.url("/cube.stl"), "cube.stl"); });
  }
  for (auto& t : runs) t.join();
  EXPECT_EQ(server.requests().size(), kRuns);

  std::vector<std::string> want{"cube.stl"};
  for (size_t i = 1; i < kRuns; ++i) want.push_back("cube-" + std::to_string(i) + ".stl");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(b.stored(), want);
  for (const auto& name : b.stored())
    EXPECT_EQ(readFile(b.downloads() + "/" + name), model) << name;
  // Each run opened the file it made: every name once.
  std::vector<std::string> opened;
  for (int i = 0; i < 500; ++i) {
    opened = readLines(b.home / "opened");
    if (opened.size() >= kRuns) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::sort(opened.begin(), opened.end());
  std::vector<std::string> wantOpened;
  for (const auto& name : want) wantOpened.push_back(b.downloads() + "/" + name);
  std::sort(wantOpened.begin(), wantOpened.end());
  EXPECT_EQ(opened, wantOpened);
  // The runs share one log: an "open request" line each, and a "saved" line
  // that tells which run got which numbered name.
  std::vector<std::string> saved, wantSaved;
  for (const auto& line : logMessages(defaultLogPath(b.home.path))) {
    if (hasPrefix(line, "saved ")) {
      saved.push_back(line);
    } else {
      EXPECT_TRUE(hasPrefix(line, "open request ")) << line;
    }
  }
  for (const auto& path : wantOpened) wantSaved.push_back("saved " + path);
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, wantSaved);
}
