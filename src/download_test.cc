// The download against real servers on 127.0.0.1: status texts, stored bytes,
// broken bodies, redirects and their Referer, time limits, file creation rules,
// proxies and TLS, and that no token or password ever reaches an error text.
#include "download.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download_fetch.h"
#include "http_server.h"
#include "mark.h"
#include "mark_readback.h"
#include "support.h"
#include "text.h"
#include "transfer.h"

// The cases name only the fields of a response that they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

ScriptedResponse raw(std::string bytes) {
  ScriptedResponse r;
  r.raw = std::move(bytes);
  return r;
}

std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

}  // namespace

TEST(DownloadStatus, ErrorStatusesReadAsSentAndCreateNoFile) {
  struct Case {
    const char* name;
    ScriptedResponse response;
    std::string error;
  } cases[] = {
      {"not found", {.status = "404 Not Found"}, "download failed: 404 Not Found"},
      {"odd phrase",
       {.status = "404 Gone  Fishing, back at 5"},
       "download failed: 404 Gone  Fishing, back at 5"},
      {"no phrase", raw("HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n"), "download failed: 404"},
      {"server error", {.status = "503 Busy"}, "download failed: 503 Busy"},
      {"http 1.0", raw("HTTP/1.0 403 Forbidden\r\n\r\nno"), "download failed: 403 Forbidden"},
      {"early hints first",
       raw("HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 410 Gone\r\n"
           "Content-Length: 0\r\n\r\n"),
       "download failed: 410 Gone"},
      {"300 is not followed", redirectTo(300, "/ok"), "download failed: 300 Redirect"},
      {"304 is not followed", redirectTo(304, "/ok"), "download failed: 304 Redirect"},
      {"305 is not followed", redirectTo(305, "/ok"), "download failed: 305 Redirect"},
      {"306 is not followed", redirectTo(306, "/ok"), "download failed: 306 Redirect"},
      {"302 without Location", {.status = "302 Found"}, "download failed: 302 Found"},
      {"302 with an empty Location",
       {.status = "302 Found", .headers = {"Location:"}},
       "download failed: 302 Found"},
  };
  TestHttpServer server;
  server.route("/ok", ok("should not be fetched"));
  for (auto& c : cases) {
    server.route("/case", c.response);
    Fetch f;
    EXPECT_EQ(errorText(f.run(server.url("/case"))), c.error) << c.name;
    EXPECT_FALSE(present(f.target)) << c.name;
  }
  for (const auto& req : server.requests()) EXPECT_EQ(req.target, "/case");
}

// libcurl drops a length it cannot hold and reads until the close; any
// length but one number within 63 bits fails the exchange instead.
TEST(DownloadStatus, ImpossibleContentLengthFailsBeforeAnyFile) {
  TestHttpServer server;
  server.route("/ok", ok("should not be fetched"));
  const std::string client = "download: Get \"" + server.url("/case") + "\": ";
  struct Case {
    const char* name;
    std::string response;
    std::string error;  // the whole text; "" for the client's prefix and a reason of libcurl's
  } cases[] = {
      {"beyond 63 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabc",
       client + "invalid Content-Length"},
      {"one past the largest", "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\nabc",
       client + "invalid Content-Length"},
      {"two fields, two values",
       "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
       client + "conflicting Content-Length values 3 and 4"},
      {"a list of two values", "HTTP/1.1 200 OK\r\nContent-Length: 4, 3\r\n\r\nabcd",
       client + "conflicting Content-Length values 4 and 3"},
      {"negative", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc", ""},
      {"on an error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 1e3\r\n\r\nabc", ""},
      {"on a redirect",
       "HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 99999999999999999999\r\n\r\n",
       client + "invalid Content-Length"},
  };
  for (auto& c : cases) {
    server.route("/case", raw(c.response));
    Fetch f;
    std::string err = errorText(f.run(server.url("/case")));
    if (c.error.empty()) {
      EXPECT_TRUE(hasPrefix(err, client)) << c.name << ": " << err;
    } else {
      EXPECT_EQ(err, c.error) << c.name;
    }
    EXPECT_FALSE(present(f.target)) << c.name;
  }
  for (const auto& req : server.requests()) EXPECT_EQ(req.target, "/case");
}

TEST(DownloadBody, StoresTheDecodedBodyByteForByte) {
  std::string big = randomBytes(3 << 20, 7);
  std::string text(200000, 'x');
  struct Case {
    const char* name;
    ScriptedResponse response;
    std::string stored;
  } cases[] = {
      {"plain", ok("solid cube\n"), "solid cube\n"},
      {"binary, several MiB", ok(big), big},
      {"201", {.status = "201 Created", .body = "made"}, "made"},
      {"204 gives an empty file", {.status = "204 No Content", .contentLength = false}, ""},
      {"empty 200", ok(""), ""},
      {"gzip", ok(gzipBytes(text), {"Content-Encoding: gzip"}), text},
      {"gzip in any case", ok(gzipBytes("abc"), {"Content-Encoding: GZip"}), "abc"},
      {"multi-member gzip", ok(gzipBytes("one,") + gzipBytes(big), {"Content-Encoding: gzip"}),
       "one," + big},
      {"empty gzip body", ok("", {"Content-Encoding: gzip"}), ""},
      {"br stored as sent", ok("\x0b\x02\x80hi\x03", {"Content-Encoding: br"}),
       "\x0b\x02\x80hi\x03"},
      {"deflate stored as sent", ok("x\x9c+\x01", {"Content-Encoding: deflate"}), "x\x9c+\x01"},
      {"the first encoding field counts",
       ok(gzipBytes("abc"), {"Content-Encoding: identity", "Content-Encoding: gzip"}),
       gzipBytes("abc")},
      {"chunked",
       raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: "
           "chunked\r\n\r\n4\r\nsoli\r\n2\r\nd!\r\n0\r\n\r\n"),
       "solid!"},
      {"until close", raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nto the end"), "to the end"},
      {"after 100 Continue",
       raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi"), "hi"},
      {"a length in an interim block is not the response's",
       raw("HTTP/1.1 103 Early Hints\r\nContent-Length: 99999999999999999999\r\n\r\n"
           "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi"),
       "hi"},
      {"the same length twice",
       raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 02, 2\r\n\r\nhi"), "hi"},
      {"trickled", {.body = "slow but whole", .trickleBytes = 3, .trickleMs = 5}, "slow but whole"},
  };
  TestHttpServer server;
  for (auto& c : cases) {
    server.route("/m", c.response);
    Fetch f;
    ASSERT_EQ(errorText(f.run(server.url("/m"))), "ok") << c.name;
    std::string stored = readFile(f.target);
    EXPECT_EQ(stored.size(), c.stored.size()) << c.name;
    EXPECT_TRUE(stored == c.stored) << c.name;
  }
}

// An expired link's sign-in page must not become model.stl: a 2xx answer of an
// HTML media type whose first bytes open an HTML document is refused, unless
// the name chosen for it is a page's. The decision comes before the file is
// made, so a refused page leaves nothing in the folder.
TEST(DownloadWebPage, APageUnderAModelsNameIsRefusedBeforeItsFileIsMade) {
  const std::string page = "<!DOCTYPE html>\n<html><body>Please sign in</body></html>\n";
  const std::string refused = "download failed: 200 OK: the server sent a web page, not the file";
  auto typed = [](std::string type, std::string body, std::vector<std::string> more = {}) {
    more.insert(more.begin(), "Content-Type: " + type);
    return ok(std::move(body), std::move(more));
  };
  const std::string blanks(kHeldBytes, ' ');
  struct Case {
    const char* name;
    ScriptedResponse response;
    std::string file;    // the name chosen for the body
    std::string error;   // "ok" when stored
    std::string stored;  // what the file holds then
  } cases[] = {
      {"text/html", typed("text/html", page), "model.stl", refused},
      {"type with parameters, in any case", typed("Text/HTML ; charset=UTF-8", page), "model.stl",
       refused},
      {"xhtml", typed("application/XHTML+xml;charset=utf-8", "<html xmlns=\"x\"></html>"),
       "model.3mf", refused},
      {"<html lang=...> in any case", typed("text/html", "<HTML lang=\"en\"><p>gone"), "model.stl",
       refused},
      {"after the blanks HTML skips", typed("text/html", " \t\r\n\f\n<!doctype HTML>"), "model.stl",
       refused},
      {"after a byte order mark", typed("text/html", "\xEF\xBB\xBF\r\n<!DocType html>"),
       "model.stl", refused},
      {"another 2xx status",
       {.status = "203 Copied", .headers = {"Content-Type: text/html"}, .body = page},
       "model.stl",
       "download failed: 203 Copied: the server sent a web page, not the file"},
      {"the last Content-Type counts",
       typed("application/octet-stream", page, {"Content-Type: text/html"}), "model.stl", refused},
      {"gzip, judged decoded", typed("text/html", gzipBytes(page), {"Content-Encoding: gzip"}),
       "model.stl", refused},
      {"in pieces of one byte",
       {.headers = {"Content-Type: text/html"},
        .body = "\n <!DOCTYPE html>",
        .trickleBytes = 1,
        .trickleMs = 1},
       "model.stl",
       refused},
      {"gzip in pieces of one byte",
       {.headers = {"Content-Type: text/html", "Content-Encoding: gzip"},
        .body = gzipBytes("\xEF\xBB\xBF  <html>"),
        .trickleBytes = 1,
        .trickleMs = 1},
       "model.stl",
       refused},
      {"a page under a page's name", typed("text/html", page), "model.html", "ok", page},
      {"under any page name, in any case", typed("text/html", page), "Saved.XHTML", "ok", page},
      {"an .htm name", typed("application/xhtml+xml", page), "index.htm", "ok", page},
      {"not a page: an STL", typed("text/html", "solid x\nendsolid x\n"), "model.stl", "ok",
       "solid x\nendsolid x\n"},
      {"not a page: another tag first", typed("text/html", "<head></head>"), "model.stl", "ok",
       "<head></head>"},
      {"not a page: the opening cut short", typed("text/html", " <!doctype htm"), "model.stl", "ok",
       " <!doctype htm"},
      {"blanks alone", typed("text/html", "\r\n \t"), "model.stl", "ok", "\r\n \t"},
      {"empty body", typed("text/html", ""), "model.stl", "ok", ""},
      {"past all that may be held before it decides", typed("text/html", blanks + page),
       "model.stl", "ok", blanks + page},
      {"a large body that is no page", typed("text/html", std::string(3 << 20, 'v')), "model.stl",
       "ok", std::string(3 << 20, 'v')},
      {"another media type", typed("text/plain", page), "model.stl", "ok", page},
      {"a type that only begins so", typed("text/htmlx", page), "model.stl", "ok", page},
      {"no media type", ok(page), "model.stl", "ok", page},
  };
  TestHttpServer server;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/m", c.response);
    TempDir d;
    Result<std::string> got = downloadText(server.url("/m"), {d.path, c.file}, {});
    ASSERT_EQ(errorText(got.error), c.error);
    if (c.error != "ok") {
      EXPECT_TRUE(std::filesystem::is_empty(d.path)) << "no file is left";
      continue;
    }
    EXPECT_EQ(got.value, d / c.file);
    std::string stored = readFile(got.value);
    EXPECT_EQ(stored.size(), c.stored.size());
    EXPECT_TRUE(stored == c.stored);
  }
}

TEST(DownloadBody, RequestCarriesOnlyTheClientsFields) {
  TestHttpServer server;
  server.route("/m", ok("x"));
  Fetch f;
  ASSERT_EQ(errorText(f.run(server.url("/m?a=1&b=%2F"))), "ok");
  ASSERT_EQ(server.requests().size(), 1u);
  RecordedRequest req = server.requests()[0];
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/m?a=1&b=%2F");
  EXPECT_EQ(req.header("Accept-Encoding"), "gzip");
  EXPECT_TRUE(hasPrefix(req.header("User-Agent"), "libcurl/")) << req.header("User-Agent");
  EXPECT_FALSE(req.hasHeader("Referer"));
  EXPECT_FALSE(req.hasHeader("Cookie"));
  EXPECT_FALSE(req.hasHeader("Authorization"));
}

TEST(DownloadBody, PathReachesTheServerAsWritten) {
  TestHttpServer server;
  Fetch f;
  server.route("/a/../b/./c", ok("x"));
  EXPECT_EQ(errorText(f.run(server.url("/a/../b/./c"))), "ok");
  ASSERT_FALSE(server.requests().empty());
  EXPECT_EQ(server.requests()[0].target, "/a/../b/./c");
}

TEST(DownloadBody, BrokenBodiesFailAndKeepThePartialFile) {
  std::string big = randomBytes(1 << 20, 3);
  std::string zipped = gzipBytes(big);
  std::string half = zipped.substr(0, zipped.size() / 2);
  struct Case {
    const char* name;
    ScriptedResponse response;
    std::string error;  // the prefix of the error text
    std::string stored;
  } cases[] = {
      {"shorter than announced", raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"),
       "save file: ", "0123456789"},
      {"reset mid-body",
       {.body = big, .cutAfter = 1000, .reset = true},
       "save file: ",
       big.substr(0, 1000)},
      {"closed past the first full write",
       {.body = big, .cutAfter = kHeldBytes + 1000},
       "save file: ",
       big.substr(0, kHeldBytes + 1000)},
      {"closed while the first bytes could still open a web page",
       raw("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100\r\n\r\n \n<!DOC"),
       "save file: ", " \n<!DOC"},
      {"closed mid-chunk", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"),
       "save file: ", "abc"},
      {"gzip cut short", ok(half, {"Content-Encoding: gzip"}), "save file: unexpected EOF", ""},
      {"gzip corrupt", ok("this is not gzip at all", {"Content-Encoding: gzip"}),
       "save file: gzip: invalid header", ""},
      {"gzip then junk", ok(gzipBytes("abc") + "junk!!!!!!!!!", {"Content-Encoding: gzip"}),
       "save file: gzip: invalid header", "abc"},
  };
  TestHttpServer server;
  for (auto& c : cases) {
    server.route("/m", c.response);
    Fetch f;
    std::string err = errorText(f.run(server.url("/m")));
    EXPECT_TRUE(hasPrefix(err, c.error)) << c.name << ": " << err;
    ASSERT_TRUE(present(f.target)) << c.name;
    std::string stored = readFile(f.target);
    if (std::string(c.name) == "gzip cut short") {
      EXPECT_TRUE(hasPrefix(big, stored)) << c.name;  // what decoded before the cut
    } else {
      EXPECT_TRUE(stored == c.stored) << c.name << ": " << stored.size();
    }
  }
}

TEST(DownloadRedirect, FollowsTheFiveCodesWithGetAndResolvesRelativeLocations) {
  TestHttpServer server;
  server.route("/model", ok("the model"));
  for (int code : {301, 302, 303, 307, 308}) {
    for (std::string location :
         {std::string("/model"), std::string("../model"), server.url("/model")}) {
      server.route("/start/here", redirectTo(code, location));
      Fetch f;
      EXPECT_EQ(errorText(f.run(server.url("/start/here"))), "ok") << code << " " << location;
      EXPECT_EQ(readFile(f.target), "the model");
    }
  }
  for (const auto& req : server.requests()) EXPECT_EQ(req.method, "GET");
}

// A field loses the blanks around it and its line end, in any mix at the end:
// CRs among the trailing blanks are no part of the Location.
TEST(DownloadRedirect, LocationFieldTrimmedOfBlanksAndLineEnds) {
  TestHttpServer server;
  server.route("/model", ok("the model"));
  for (std::string field :
       {"Location: /model \r\n", "Location:\t/model\r \r \r\n", "Location: /model\t\r\t\n"}) {
    server.route("/start", raw("HTTP/1.1 302 Found\r\n" + field + "Content-Length: 0\r\n\r\n"));
    Fetch f;
    EXPECT_EQ(errorText(f.run(server.url("/start"))), "ok") << field;
    EXPECT_EQ(readFile(f.target), "the model") << field;
  }
}

TEST(DownloadRedirect, RedirectBodyIsReadUpToItsLimitThenItsConnectionDropped) {
  auto withBody = [](std::string body, bool endless = false) {
    ScriptedResponse r = redirectTo(302, "/model");
    r.body = std::move(body);
    r.contentLength = !endless;  // endless: read until the close that never comes
    r.endless = endless;
    return r;
  };
  struct Case {
    const char* name;
    ScriptedResponse redirect;
    int connections;  // for the whole chain: 1 when the redirect's connection was kept
  } cases[] = {
      {"short", withBody("moved"), 1},
      {"exactly the limit", withBody(std::string(kRedirectBodyLimit, 'r')), 1},
      {"one byte over", withBody(std::string(kRedirectBodyLimit + 1, 'r')), 2},
      {"several MiB", withBody(std::string(8 << 20, 'r')), 2},
      {"endless", withBody("", true), 2},
  };
  // An endless body would otherwise hold the request to this limit.
  DownloadOptions bounded;
  bounded.Overall = std::chrono::seconds(5);
  for (auto& c : cases) {
    TestHttpServer server;
    server.route("/start", c.redirect);
    server.route("/model", ok("the model"));
    Fetch f;
    EXPECT_EQ(errorText(f.run(server.url("/start"), bounded)), "ok") << c.name;
    EXPECT_EQ(readFile(f.target), "the model") << c.name;
    EXPECT_EQ(server.connections(), c.connections) << c.name;
  }

  // A body that breaks off before the limit fails the exchange.
  TestHttpServer server;
  ScriptedResponse broken = withBody(std::string(1 << 20, 'r'));
  broken.cutAfter = 1000;
  broken.reset = true;
  server.route("/start", broken);
  Fetch f;
  std::string err = errorText(f.run(server.url("/start")));
  EXPECT_TRUE(hasPrefix(err, "download: Get \"" + server.url("/start") + "\": ")) << err;
  EXPECT_FALSE(present(f.target));
}

TEST(DownloadRedirect, NineRedirectsSucceedTheTenthStops) {
  TestHttpServer server;
  for (int i = 1; i <= 10; ++i) {
    server.route("/r" + std::to_string(i), redirectTo(302, "/r" + std::to_string(i - 1)));
  }
  server.route("/r0", ok("end of chain"));
  {
    Fetch f;
    EXPECT_EQ(errorText(f.run(server.url("/r9"))), "ok");
    EXPECT_EQ(readFile(f.target), "end of chain");
    EXPECT_EQ(server.requests().size(), 10u);
  }
  Fetch f;
  EXPECT_EQ(errorText(f.run(server.url("/r10?token=sekrit"))),
            "download: Get \"" + server.url("/r1") + "\": stopped after 10 redirects");
  EXPECT_FALSE(present(f.target));
}

TEST(DownloadRedirect, OnlyHttpAndHttpsAreFollowed) {
  TestHttpServer server;
  struct Case {
    std::string location;
    std::string error;
  } cases[] = {
      {"ftp://127.0.0.1:1/model.stl?token=abc",
       "download: Get \"ftp://127.0.0.1:1/model.stl?token=REDACTED\": unsupported protocol "
       "scheme \"ftp\""},
      {"file:///etc/passwd",
       "download: Get \"file:///etc/passwd\": unsupported protocol scheme "
       "\"file\""},
      // Taken as sent, never as a request to a host named "x".
      {"http:///x", "download: Get \"http:///x\": no Host in request URL"},
      {"///x", "download: Get \"http:///x\": no Host in request URL"},
      // A Location that is no URL is quoted by the request that sent it.
      {"http://[::1/x",
       "download: Get \"" + server.url("/m") + "\": failed to parse Location header"},
  };
  for (auto& c : cases) {
    server.route("/m", redirectTo(302, c.location));
    Fetch f;
    EXPECT_EQ(errorText(f.run(server.url("/m"))), c.error);
    EXPECT_FALSE(present(f.target));
  }
}

TEST(DownloadRedirect, RefererIsSafeOnEveryHop) {
  TestHttpServer a;
  TestHttpServer b;  // another origin: another port
  a.route("/1", redirectTo(302, "/2?token=t1#frag"));
  a.route("/2", redirectTo(307, b.url("/3?token=t2")));
  b.route("/3", redirectTo(301, "/4"));
  b.route("/4", redirectTo(308, a.url("/5")));
  a.route("/5", ok("done"));
  Fetch f;
  std::string start = "http://user:pw@127.0.0.1:" + std::to_string(a.port()) + "/1#top";
  ASSERT_EQ(errorText(f.run(start)), "ok");
  auto ra = a.requests();
  auto rb = b.requests();
  ASSERT_EQ(ra.size(), 3u);
  ASSERT_EQ(rb.size(), 2u);
  EXPECT_FALSE(ra[0].hasHeader("Referer"));
  // Same origin: the whole URL, without user information or fragment.
  EXPECT_EQ(ra[1].header("Referer"), a.url("/1"));
  // Another origin: the origin alone, so the token stays at home.
  EXPECT_EQ(rb[0].header("Referer"), a.url("/"));
  EXPECT_EQ(rb[1].header("Referer"), b.url("/3?token=t2"));
  EXPECT_EQ(ra[2].header("Referer"), b.url("/"));
}

TEST(DownloadRedirect, NoCookieIsEverSentAndNoRefererOutlivesItsDownload) {
  TestHttpServer server;
  ScriptedResponse first = redirectTo(302, "/2");
  first.headers.push_back("Set-Cookie: session=abc; Path=/");
  server.route("/1", first);
  server.route("/2", ok("x", {"Set-Cookie: other=def; Path=/"}));
  for (int i = 0; i < 2; ++i) {
    Fetch f;
    ASSERT_EQ(errorText(f.run(server.url("/1"))), "ok");
  }
  Fetch f;
  ASSERT_EQ(errorText(f.run(server.url("/2"))), "ok");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 5u);
  for (const auto& req : reqs) EXPECT_FALSE(req.hasHeader("Cookie")) << req.target;
  EXPECT_FALSE(reqs[2].hasHeader("Referer"));
  EXPECT_FALSE(reqs[4].hasHeader("Referer"));
}

TEST(DownloadLimits, OverallLimitBeforeHeadersAndDuringTheBody) {
  DownloadOptions quick;
  quick.Overall = std::chrono::milliseconds(600);
  TestHttpServer server;
  struct Case {
    const char* name;
    std::string path;
    ScriptedResponse response;
    std::string error;
    bool file;
  } cases[] = {
      {"no headers in time",
       "/stall",
       {.body = "late", .stallMs = 3000},
       "download: Get \"" + server.url("/stall") + "\": ",
       false},
      {"body too slow",
       "/slow",
       {.body = std::string(100, 'b'), .trickleBytes = 10, .trickleMs = 150},
       "save file: ",
       true},
  };
  for (auto& c : cases) {
    server.route(c.path, c.response);
    Fetch f;
    auto begin = std::chrono::steady_clock::now();
    std::string err = errorText(f.run(server.url(c.path), quick));
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_TRUE(hasPrefix(err, c.error)) << c.name << ": " << err;
    EXPECT_NE(err.find("imed out"), std::string::npos) << c.name << ": " << err;
    EXPECT_LT(took, std::chrono::milliseconds(2000)) << c.name;
    EXPECT_EQ(present(f.target), c.file) << c.name;
    if (c.file) {
      size_t got = readFile(f.target).size();
      EXPECT_GT(got, 0u);
      EXPECT_LT(got, 100u);
    }
  }
}

TEST(DownloadLimits, OverallLimitSpansEveryRedirect) {
  TestHttpServer server;
  for (int i = 1; i <= 4; ++i) {
    ScriptedResponse r = redirectTo(302, "/h" + std::to_string(i - 1));
    r.stallMs = 250;
    server.route("/h" + std::to_string(i), r);
  }
  server.route("/h0", ok("x"));
  DownloadOptions quick;
  quick.Overall = std::chrono::milliseconds(700);
  Fetch f;
  std::string err = errorText(f.run(server.url("/h4"), quick));
  EXPECT_TRUE(hasPrefix(err, "download: Get \"" + server.url("/h"))) << err;
  EXPECT_FALSE(present(f.target));
}

TEST(DownloadLimits, ConnectAndHandshakeLimits) {
  StalledListener stalled;
  TestHttpServer silent;  // reads the TLS hello as an unfinished request, answers nothing
  DownloadOptions quick;
  quick.Connect = std::chrono::milliseconds(300);
  quick.Handshake = std::chrono::milliseconds(300);
  std::string stalledURL = "http://127.0.0.1:" + std::to_string(stalled.port()) + "/m";
  std::string silentURL = "https://127.0.0.1:" + std::to_string(silent.port()) + "/m";
  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {stalledURL, "download: Get \"" + stalledURL + "\": connect timeout"},
      {silentURL, "download: Get \"" + silentURL + "\": TLS handshake timeout"},
  };
  for (auto& c : cases) {
    Fetch f;
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(errorText(f.run(c.url, quick)), c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(3000));
    EXPECT_FALSE(present(f.target));
  }
}

TEST(DownloadLimits, ConnectLimitNeverCutsASlowAnswer) {
  TestHttpServer server;
  ScriptedResponse slowRedirect = redirectTo(302, "/m");
  slowRedirect.stallMs = 700;
  server.route("/via", slowRedirect);
  server.route("/m", {.body = "worth the wait", .stallMs = 700});
  DownloadOptions quick;
  quick.Connect = std::chrono::milliseconds(200);
  quick.Handshake = std::chrono::milliseconds(200);
  // A new connection, then the same one again for the redirect.
  Fetch f;
  EXPECT_EQ(errorText(f.run(server.url("/via"), quick)), "ok");
  EXPECT_EQ(readFile(f.target), "worth the wait");
  EXPECT_EQ(server.connections(), 1);
}

TEST(DownloadFiles, CreationFailsAfterTheServerHasAnswered) {
  TestHttpServer server;
  server.route("/m", ok("new bytes"));
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::string dir, file;  // under the folder
    std::string reason;     // after "create file: open <target>: "
  } cases[] = {
      {"missing folder", [](const TempDir&) {}, "missing", "model.stl",
       "No such file or directory"},
      {"name too long", [](const TempDir&) {}, "", std::string(300, 'n') + ".stl",
       "File name too long"},
      {"a file where the folder must be", [](const TempDir& d) { writeFile(d / "f", "x"); }, "f",
       "model.stl", "Not a directory"},
  };
  for (auto& c : cases) {
    TempDir d;
    c.prepare(d);
    std::string dir = c.dir.empty() ? d.path : d / c.dir;
    std::string target = dir + "/" + c.file;
    size_t before = server.requests().size();
    EXPECT_EQ(errorText(downloadText(server.url("/m"), {dir, c.file}, {}).error),
              "create file: open " + target + ": " + c.reason)
        << c.name;
    EXPECT_EQ(server.requests().size(), before + 1) << c.name << ": the server answered first";
  }
}

// Another process, or a planted link, may take the chosen name before the
// server answers: the body then goes to the next free name, and nothing that
// was there is written or followed.
TEST(DownloadFiles, NameTakenMeanwhileIsChosenAgainNeverWrittenThrough) {
  TestHttpServer server;
  server.route("/m", ok("new bytes"));
  // Dangling links look free to the name search, but creation finds them taken.
  auto links = [](const TempDir& d, int from, int to) {
    for (int i = from; i <= to; ++i) {
      std::string name = i == 0 ? "model.stl" : "model-" + std::to_string(i) + ".stl";
      symlink((d / "elsewhere").c_str(), (d / name).c_str());
    }
  };
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::string stored;  // the file that holds the body; "" when the download fails
    std::string error;
  } cases[] = {
      {"file already there", [](const TempDir& d) { writeFile(d / "model.stl", "earlier"); },
       "model-1.stl"},
      {"dangling link planted", [&](const TempDir& d) { links(d, 0, 0); }, "model-1.stl"},
      {"link to a file planted",
       [](const TempDir& d) {
         writeFile(d / "victim", "keep me");
         symlink((d / "victim").c_str(), (d / "model.stl").c_str());
       },
       "model-1.stl"},
      {"every name found taken is passed over",
       [&](const TempDir& d) {
         links(d, 0, 1);
         writeFile(d / "model-2.stl", "earlier");
       },
       "model-3.stl"},
      {"the last retry", [&](const TempDir& d) { links(d, 0, kNameRetries - 1); },
       "model-" + std::to_string(kNameRetries) + ".stl"},
      {"retries used up", [&](const TempDir& d) { links(d, 0, kNameRetries); }, "", "File exists"},
  };
  for (auto& c : cases) {
    TempDir d;
    c.prepare(d);
    Result<std::string> got = downloadText(server.url("/m"), {d.path, "model.stl"}, {});
    if (c.stored.empty()) {
      EXPECT_EQ(errorText(got.error), "create file: open " + d / "model-" +
                                          std::to_string(kNameRetries) + ".stl: " + c.error)
          << c.name;
    } else {
      ASSERT_EQ(errorText(got.error), "ok") << c.name;
      EXPECT_EQ(got.value, d / c.stored) << c.name;
      EXPECT_EQ(readFile(got.value), "new bytes") << c.name;
    }
    EXPECT_FALSE(present(d / "elsewhere")) << c.name;
    if (present(d / "victim")) {
      EXPECT_EQ(readFile(d / "victim"), "keep me") << c.name;
    }
    if (std::string(c.name) == "file already there") {
      EXPECT_EQ(readFile(d / "model.stl"), "earlier");
    }
  }
}

TEST(DownloadFiles, ModeFollowsTheMaskAndTheFileIsMarked) {
  TestHttpServer server;
  server.route("/m", ok("x"));
  for (mode_t mask : {022, 077, 0}) {
    mode_t old = umask(mask);
    Fetch f;
    Status err = f.run(server.url("/m?token=abc&v=2"));
    umask(old);
    ASSERT_EQ(errorText(err), "ok");
    struct stat st;
    ASSERT_EQ(stat(f.target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << std::oct << mask;
    // Unset on a file system without user attributes, and on macOS, whose
    // quarantine properties mark_mac_test.cc reads back.
    if (std::optional<std::string> origin = markedOrigin(f.target)) {
      EXPECT_EQ(*origin, server.url("/m?token=REDACTED&v=2"));
    }
  }
}

// The mark is set once the file is made, before its body: a partial file that a
// broken download leaves is marked like a whole one, with the redacted URL the
// bytes came from (after redirects), and only the 2xx answer's file is made.
TEST(DownloadFiles, EveryKeptFileIsMarkedWithTheRedactedSource) {
  std::string big = randomBytes(1 << 20, 5);
  struct Case {
    const char* name;
    std::string path;    // what the download asks for
    std::string error;   // the prefix of the error text; "ok" for none
    std::string marked;  // the path of the URL the mark records
  } cases[] = {
      {"whole", "/whole?token=abc&v=2", "ok", "/whole?token=REDACTED&v=2"},
      {"reset mid-body", "/reset?token=abc", "save file: ", "/reset?token=REDACTED"},
      {"shorter than announced", "/short?token=abc", "save file: ", "/short?token=REDACTED"},
      {"gzip corrupt", "/gzip?token=abc", "save file: gzip: invalid header",
       "/gzip?token=REDACTED"},
      {"whole after a redirect", "/moved?token=abc", "ok", "/whole?token=REDACTED&v=2"},
      {"cut after a redirect", "/moved-to-reset?token=abc", "save file: ", "/reset?token=REDACTED"},
  };
  TestHttpServer server;
  server.route("/whole", ok("the model"));
  server.route("/reset", {.body = big, .cutAfter = 1000, .reset = true});
  server.route("/short", raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"));
  server.route("/gzip", ok("this is not gzip at all", {"Content-Encoding: gzip"}));
  server.route("/moved", redirectTo(302, "/whole?token=abc&v=2"));
  server.route("/moved-to-reset", redirectTo(307, "/reset?token=abc"));
  for (const Case& c : cases) {
    Fetch f;
    std::string err = errorText(f.run(server.url(c.path)));
    EXPECT_TRUE(hasPrefix(err, c.error)) << c.name << ": " << err;
    ASSERT_TRUE(present(f.target)) << c.name;
    // Nothing reads back on a file system without user attributes, nor on
    // macOS, whose quarantine properties mark_mac_test.cc reads back; a file
    // marked here directly tells whether this one can be read. Where it can,
    // an unmarked file fails, and the one value holds the URL once.
    const std::string probe = f.dir / "probe";
    writeFile(probe, "");
    markFromInternet(probe, "http://127.0.0.1/probe");
    if (markedOrigin(probe)) {
      EXPECT_EQ(markedOrigin(f.target), std::optional<std::string>(server.url(c.marked))) << c.name;
    }
  }
}

TEST(DownloadRedaction, NoTokenOrPasswordInAnyError) {
  TestHttpServer server;
  const std::string closed = "127.0.0.1:1";
  server.route("/to-closed", redirectTo(302, "http://u:hunter2@" + closed + "/x?token=tok2"));
  server.route("/gone", {.status = "404 Not Found"});
  struct Case {
    std::string url;
    std::string prefix;  // the error text must begin so
  } cases[] = {
      {"http://user:hunter2@" + closed + "/m.stl?token=tok1&v=1",
       "download: Get \"http://user:REDACTED@" + closed + "/m.stl?token=REDACTED&v=1\": "},
      {"http://user:hunter2@127.0.0.1:" + std::to_string(server.port()) + "/to-closed?token=tok1",
       "download: Get \"http://u:REDACTED@" + closed + "/x?token=REDACTED\": "},
      {"http://user:hunter2@127.0.0.1:" + std::to_string(server.port()) + "/gone?token=tok1",
       "download failed: 404 Not Found"},
      {"http://[::1/m?token=tok1", "request: parse \"REDACTED\": "},
  };
  for (auto& c : cases) {
    Fetch f;
    std::string err = errorText(f.run(c.url));
    EXPECT_TRUE(hasPrefix(err, c.prefix)) << err;
    for (const char* secret : {"hunter2", "tok1", "tok2"}) {
      EXPECT_EQ(err.find(secret), std::string::npos) << err;
    }
    EXPECT_FALSE(present(f.target));
  }
}

TEST(DownloadRedaction, UrlWithoutHostFails) {
  Fetch f;
  std::string err = errorText(f.run("http://"));
  EXPECT_TRUE(hasPrefix(err, "download: Get \"")) << err;
  EXPECT_FALSE(present(f.target));
}

TEST(DownloadProxy, ProxyForOtherHostsNeverForLoopback) {
  TestHttpServer proxy;
  TestHttpServer origin;
  proxy.route("/cube.stl", ok("via proxy"));
  origin.route("/cube.stl", ok("direct"));
  ProxyEnv env;
  env.HTTPProxy = "127.0.0.1:" + std::to_string(proxy.port());  // no scheme: http://
  DownloadOptions options;
  options.Proxy = &env;
  struct Case {
    std::string url;
    std::string stored;
  } cases[] = {
      // Not loopback, so proxied; no name to look up, and this machine if reached directly.
      {"http://0.0.0.0:9/cube.stl?token=t", "via proxy"},
      {origin.url("/cube.stl"), "direct"},
      {"http://localhost:" + std::to_string(origin.port()) + "/cube.stl", "direct"},
  };
  for (auto& c : cases) {
    Fetch f;
    ASSERT_EQ(errorText(f.run(c.url, options)), "ok") << c.url;
    EXPECT_EQ(readFile(f.target), c.stored) << c.url;
  }
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "http://0.0.0.0:9/cube.stl?token=t");
  EXPECT_EQ(origin.requests().size(), 2u);
}

TEST(DownloadProxy, HttpsGoesThroughATunnelOfTheHttpsProxy) {
  TestHttpServer proxy;
  proxy.route("0.0.0.0:9", {.status = "403 Tunnels Closed"});
  ProxyEnv env;
  env.HTTPSProxy = "127.0.0.1:" + std::to_string(proxy.port());
  env.HTTPProxy = "127.0.0.1:1";
  DownloadOptions options;
  options.Proxy = &env;
  Fetch f;
  std::string err = errorText(f.run("https://0.0.0.0:9/cube.stl?token=t", options));
  EXPECT_TRUE(hasPrefix(err, "download: Get \"https://0.0.0.0:9/cube.stl?token=REDACTED\": "))
      << err;
  EXPECT_NE(err.find("403"), std::string::npos) << err;
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].method, "CONNECT");
  EXPECT_EQ(proxy.requests()[0].target, "0.0.0.0:9");
  EXPECT_FALSE(present(f.target));
}

TEST(DownloadProxy, WaitingForTheTunnelIsNoHandshake) {
  TestHttpServer proxy;
  ScriptedResponse refused;
  refused.status = "403 Tunnels Closed";
  refused.stallMs = 1500;
  proxy.route("0.0.0.0:9", refused);
  ProxyEnv env;
  env.HTTPSProxy = "127.0.0.1:" + std::to_string(proxy.port());
  DownloadOptions options;
  options.Proxy = &env;
  options.Handshake = std::chrono::milliseconds(500);
  Fetch f;
  std::string err = errorText(f.run("https://0.0.0.0:9/cube.stl", options));
  EXPECT_EQ(err.find("TLS handshake timeout"), std::string::npos) << err;
  EXPECT_NE(err.find("403"), std::string::npos) << err;
}

TEST(DownloadProxy, AProxyPasswordNeverShows) {
  const struct {
    const char* proxy;
  } cases[] = {
      {"ftp://puser:s3cretPW@127.0.0.1:1"},    // a scheme libcurl refuses, quoting the proxy
      {"http://puser:s3cret PW@127.0.0.1:1"},  // a text libcurl cannot read, quoted too
      {"http://puser:s3cretPW@127.0.0.1:1"},   // refused connection
  };
  for (const auto& c : cases) {
    ProxyEnv env;
    env.HTTPProxy = c.proxy;
    DownloadOptions options;
    options.Proxy = &env;
    Fetch f;
    std::string err = errorText(f.run("http://0.0.0.0:9/m?token=t", options));
    EXPECT_TRUE(hasPrefix(err, "download: Get \"http://0.0.0.0:9/m?token=REDACTED\": ")) << err;
    EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;
  }
}

// A host in another script goes out in its ASCII form: the first URL, the
// target of a redirect to such a host and a Location resolved against one,
// each to the proxy that libcurl is handed for that form.
TEST(DownloadHostName, OtherScriptsGoOutInTheirASCIIFormThroughAProxy) {
  TestHttpServer proxy;
  TestHttpServer origin;
  proxy.route("/p.stl", ok("via proxy"));
  proxy.route("/old.stl", redirectTo(302, "/p.stl"));
  proxy.route("xn--exampl-gva.test:443", {.status = "403 Tunnels Closed"});
  origin.route("/go", redirectTo(302,
                                 "http://b\xc3\xbc"
                                 "cher.test/p.stl"));
  ProxyEnv env;
  env.HTTPProxy = "127.0.0.1:" + std::to_string(proxy.port());
  env.HTTPSProxy = env.HTTPProxy;
  DownloadOptions options;
  options.Proxy = &env;
  struct Case {
    std::string name, url;
    std::vector<std::string> lines;  // the request lines the proxy records
    std::string host, referer;       // the last request's Host and Referer
  } cases[] = {
      {"first URL",
       "http://exampl%C3%A9.test/p.stl",
       {"GET http://xn--exampl-gva.test/p.stl HTTP/1.1"},
       "xn--exampl-gva.test",
       ""},
      {"redirect from a server reached directly",
       origin.url("/go"),
       {"GET http://xn--bcher-kva.test/p.stl HTTP/1.1"},
       "xn--bcher-kva.test",
       origin.url("/")},
      {"relative Location",
       "http://exampl%C3%A9.test/old.stl",
       {"GET http://xn--exampl-gva.test/old.stl HTTP/1.1",
        "GET http://xn--exampl-gva.test/p.stl HTTP/1.1"},
       "xn--exampl-gva.test",
       "http://xn--exampl-gva.test/old.stl"},
  };
  size_t seen = 0;
  for (const auto& c : cases) {
    Fetch f;
    ASSERT_EQ(errorText(f.run(c.url, options)), "ok") << c.name;
    EXPECT_EQ(readFile(f.target), "via proxy") << c.name;
    std::vector<RecordedRequest> got = proxy.requests();
    ASSERT_EQ(got.size(), seen + c.lines.size()) << c.name;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const RecordedRequest& r = got[seen + i];
      EXPECT_EQ(r.method + " " + r.target + " " + r.version, c.lines[i]) << c.name;
    }
    EXPECT_EQ(got.back().header("Host"), c.host) << c.name;
    EXPECT_EQ(got.back().header("Referer"), c.referer) << c.name;
    seen = got.size();
  }

  // https asks the proxy for a tunnel to the same form; errors quote the link's.
  Fetch f;
  std::string err = errorText(f.run("https://exampl%C3%A9.test/p.stl", options));
  EXPECT_TRUE(hasPrefix(err, "download: Get \"https://exampl%C3%A9.test/p.stl\": ")) << err;
  std::vector<RecordedRequest> got = proxy.requests();
  ASSERT_EQ(got.size(), seen + 1);
  EXPECT_EQ(got.back().method + " " + got.back().target, "CONNECT xn--exampl-gva.test:443");
}

// NO_PROXY is matched on the ASCII form: 0.0.0.0 in fullwidth digits and full
// stops is 0.0.0.0 to it, which reaches this machine when it goes directly (a
// name would need a lookup beyond this machine to be reached directly).
TEST(DownloadHostName, NoProxyReadsTheASCIIForm) {
  TestHttpServer proxy;
  TestHttpServer origin;
  proxy.route("/p.stl", ok("via proxy"));
  origin.route("/p.stl", ok("direct"));
  const std::string zero = "%EF%BC%90";  // U+FF10
  const std::string stop = "%EF%BC%8E";  // U+FF0E
  const std::string url = "http://" + zero + stop + zero + stop + zero + stop + zero + ":" +
                          std::to_string(origin.port()) + "/p.stl";
  struct Case {
    std::string noProxy, stored;
  } cases[] = {
      {"", "via proxy"},
      {"0.0.0.0", "direct"},
      {"0.0.0.0/8", "direct"},
      {"xn--exampl-gva.test", "via proxy"},
  };
  for (const auto& c : cases) {
    ProxyEnv env;
    env.HTTPProxy = "127.0.0.1:" + std::to_string(proxy.port());
    env.NoProxy = c.noProxy;
    DownloadOptions options;
    options.Proxy = &env;
    Fetch f;
    ASSERT_EQ(errorText(f.run(url, options)), "ok") << c.noProxy;
    EXPECT_EQ(readFile(f.target), c.stored) << c.noProxy;
  }
  ASSERT_EQ(proxy.requests().size(), 2u);
  EXPECT_EQ(proxy.requests()[0].target,
            "http://0.0.0.0:" + std::to_string(origin.port()) + "/p.stl");
  ASSERT_EQ(origin.requests().size(), 2u);
  EXPECT_EQ(origin.requests()[0].header("Host"), "0.0.0.0:" + std::to_string(origin.port()));
}

// A host with a label that cannot be converted is never requested, as the
// first URL or as a redirect's target; the error quotes it as the link or
// the Location wrote it, redacted.
TEST(DownloadHostName, AnUnconvertibleHostIsNeverRequested) {
  TestHttpServer proxy;
  TestHttpServer origin;
  proxy.route("/p.stl", ok("via proxy"));
  origin.route("/go", redirectTo(302, "http://exampl%FF.test/p.stl?token=t2"));
  ProxyEnv env;
  env.HTTPProxy = "127.0.0.1:" + std::to_string(proxy.port());
  DownloadOptions options;
  options.Proxy = &env;
  struct Case {
    std::string url, error;
  } cases[] = {
      {"http://u:pw@exampl%FF.test/p.stl?token=t1",
       "download: Get \"http://u:REDACTED@exampl%FF.test/p.stl?token=REDACTED\": invalid host "
       "name"},
      {"http://xn--zz.b%C3%BCcher.test/p.stl",
       "download: Get \"http://xn--zz.b%C3%BCcher.test/p.stl\": invalid host name"},
      {"http://%CC%81abc.test/p.stl",
       "download: Get \"http://%CC%81abc.test/p.stl\": invalid host name"},
      {origin.url("/go"),
       "download: Get \"http://exampl%FF.test/p.stl?token=REDACTED\": invalid host name"},
  };
  for (const auto& c : cases) {
    Fetch f;
    EXPECT_EQ(errorText(f.run(c.url, options)), c.error) << c.url;
    EXPECT_FALSE(present(f.target)) << c.url;
  }
  EXPECT_TRUE(proxy.requests().empty());
  EXPECT_EQ(origin.requests().size(), 1u);
}

// A connection outlives no download: bytes a server sends on it after its
// answer could otherwise be read as the answer to a later download.
TEST(DownloadConnections, KeptAliveOnlyWithinOneDownloadsRedirects) {
  TestHttpServer server;
  server.route("/a", redirectTo(302, "/b"));
  server.route("/b", redirectTo(307, "/c"));
  server.route("/c", ok("c"));
  Fetch chain;
  ASSERT_EQ(errorText(chain.run(server.url("/a"))), "ok");
  EXPECT_EQ(server.connections(), 1);
  for (int i = 0; i < 2; ++i) {
    Fetch f;
    ASSERT_EQ(errorText(f.run(server.url("/c"))), "ok");
  }
  EXPECT_EQ(server.connections(), 3);
}

TEST(DownloadTls, VerifiesTheServerAndDropsRefererToHttp) {
  TestHttpServer tls(TestHttpServer::Options{.tls = true});
  TestHttpServer plain;
  tls.route("/m", ok("secure"));
  tls.route("/same", redirectTo(302, "/m"));
  tls.route("/down", redirectTo(302, plain.url("/m")));
  plain.route("/m", ok("plain"));
  DownloadOptions trusting;
  trusting.CABundle = tls.caFile();
  struct Case {
    std::string path;
    std::string stored;
  } cases[] = {{"/m", "secure"}, {"/same", "secure"}, {"/down", "plain"}};
  for (auto& c : cases) {
    Fetch f;
    ASSERT_EQ(errorText(f.run(tls.url(c.path), trusting)), "ok") << c.path;
    EXPECT_EQ(readFile(f.target), c.stored);
  }
  auto reqs = tls.requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[2].header("Referer"), tls.url("/same"));
  ASSERT_EQ(plain.requests().size(), 1u);
  EXPECT_FALSE(plain.requests()[0].hasHeader("Referer"));

  // Without the test CA the system's trust refuses the certificate.
  Fetch f;
  std::string err = errorText(f.run(tls.url("/m?token=x1")));
  EXPECT_TRUE(hasPrefix(err, "download: Get \"" + tls.url("/m?token=REDACTED") + "\": ")) << err;
  EXPECT_NE(err.find("certificate"), std::string::npos) << err;
  EXPECT_FALSE(present(f.target));
}

// A response whose header block opens with a folded line, after an earlier
// download in the same process, once made libcurl read freed header memory
// (seen under AddressSanitizer). Each request now starts on a clean handle.
TEST(DownloadConnections, FoldedHeaderAfterAnEarlierDownload) {
  TestHttpServer server;
  server.route("/first", raw("HTTP/1.1 404 Not Found\r\nX-A: one\r\n\r\n"));
  server.route("/folded", raw(std::string("HTTP/1.1 302\n Fudno\rLocation:1.1 4014\xff$8ou*: "
                                          "ftnd\xb6\nLocto\xa1in:\n\r\n")));
  Fetch first;
  EXPECT_EQ(errorText(first.run(server.url("/first"))), "download failed: 404 Not Found");
  Fetch folded;
  Status err = folded.run(server.url("/folded?token=t"));
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->message.find("token=t"), std::string::npos) << err->message;
  EXPECT_FALSE(present(folded.target));
}
