// The proxy the built executable takes from its environment, on every
// platform: a proxy text libcurl would drop fails the link with the reason and
// nothing goes out directly, a password never reaches the log, and a text
// libcurl reads goes through the proxy with the credentials it names. The
// origin is asked for at 0.0.0.0, which is not loopback to the proxy choice and
// reaches this machine's 127.0.0.1 if the request goes out directly.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "support.h"
#include "user_folders.h"

namespace {

// A HOME of its own with config.json in the platform's settings folder naming
// the log and the download folder, stand-ins for every opener, and no proxy
// but the one a case sets.
struct Bridge {
  TempDir home;
  EnvChanges env;
  Bridge() {
    std::filesystem::create_directories(home / "bin");
    for (const char* tool : {"open", "gio", "xdg-open"}) {
      makeExecutable(home / ("bin/" + std::string(tool)), "#!/bin/sh\nexit 0\n");
    }
    env = {{"HOME", home.path},
           {"PATH", home / "bin"},
           {"XDG_CONFIG_HOME", std::nullopt},
           {"XDG_STATE_HOME", std::nullopt},
           {"XDG_DATA_HOME", std::nullopt},
           {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
           {"DISPLAY", std::nullopt},
           {"WAYLAND_DISPLAY", std::nullopt}};
    for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY",
                             "no_proxy", "ALL_PROXY", "all_proxy"}) {
      env[name] = std::nullopt;
    }
    std::string settings;
    {
      ScopedEnv scoped(env);
      settings = userSettingsFolder();
    }
    std::filesystem::create_directories(settings);
    writeFile(settings + "/config.json", "{\"download_dir\": \"" + downloads() +
                                             "\", \"log_file\": \"" + log() +
                                             "\", \"notifications\": false}");
  }
  std::string downloads() const { return home / "downloads"; }
  std::string log() const { return home / "bridge.log"; }
  // The log's lines after the "open request" line of one link to url.
  std::vector<std::string> open(const std::string& url, const EnvChanges& proxyVars) {
    RunOptions options;
    options.env = env;
    for (const auto& [name, value] : proxyVars) options.env[name] = value;
    options.deadlineMs = 60000;
    RunResult r =
        runBridge({"corvalith://open?url=" + percentEncode(url) + "&filename=cube.stl"}, options);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = logMessages(log());
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
};

using Lines = std::vector<std::string>;

TEST(ProxyEndToEnd, AProxyLibcurlWouldDropFailsAndNothingGoesDirect) {
  TestHttpServer origin;
  TestHttpServer proxy;
  origin.route("/cube.stl", ScriptedResponse{.body = "direct"});
  proxy.route("/cube.stl", ScriptedResponse{.body = "through the proxy"});
  const std::string url = "http://0.0.0.0:" + std::to_string(origin.port()) + "/cube.stl";
  const std::string at = "@127.0.0.1:" + std::to_string(proxy.port());
  const std::string failed = "error: download: Get \"" + url + "\": invalid proxy \"";
  struct Case {
    EnvChanges vars;
    std::string error;
  } cases[] = {
      {{{"HTTP_PROXY", "http://u%0Ax:p" + at}},
       failed + "http://u%0Ax:REDACTED" + at +
           "\": the user name holds a control character once decoded"},
      {{{"http_proxy", "u%0Ax:p" + at}},
       failed + "http://u%0Ax:REDACTED" + at +
           "\": the user name holds a control character once decoded"},
      {{{"HTTP_PROXY", "http://u:p%0D" + at}},
       failed + "http://u:REDACTED" + at +
           "\": the password holds a control character once decoded"},
      {{{"HTTP_PROXY", "http://u%zz:p" + at}},
       failed + "REDACTED\": the user name holds a \"%\" that starts no escape"},
      {{{"HTTP_PROXY", "http://127.0.0.1:0"}},
       failed + "http://127.0.0.1:0\": the port is not a number from 1 to 65535"},
      {{{"HTTP_PROXY", "ftp://127.0.0.1:" + std::to_string(proxy.port())}},
       failed + "ftp://127.0.0.1:" + std::to_string(proxy.port()) +
           "\": unsupported scheme \"ftp\""},
  };
  for (const auto& c : cases) {
    Bridge b;
    EXPECT_EQ(b.open(url, c.vars), Lines{c.error}) << c.error;
    EXPECT_FALSE(present(b.downloads() + "/cube.stl")) << c.error;
  }
  EXPECT_TRUE(origin.requests().empty());
  EXPECT_TRUE(proxy.requests().empty());
}

// libcurl quoted this text whole in its "Unsupported proxy syntax" message,
// password and all: a "/" ended the password check's authority early.
TEST(ProxyEndToEnd, APasswordWithASlashNeverReachesTheLog) {
  TestHttpServer origin;
  origin.route("/cube.stl", ScriptedResponse{.body = "direct"});
  const std::string url = "http://0.0.0.0:" + std::to_string(origin.port()) + "/cube.stl";
  Bridge b;
  Lines lines = b.open(url, {{"HTTP_PROXY", "http://pu:pQ7/secret@127.0.0.1:1"}});
  EXPECT_EQ(lines, Lines{"error: download: Get \"" + url +
                         "\": invalid proxy \"http://pu:REDACTED@127.0.0.1:1\": a \"/\", \"?\" or "
                         "\"#\" in the user name or password is not written as %2F, %3F or %23"});
  EXPECT_EQ(readFile(b.log()).find("secret"), std::string::npos);
  EXPECT_EQ(readFile(b.log()).find("pQ7"), std::string::npos);
  EXPECT_TRUE(origin.requests().empty());
}

TEST(ProxyEndToEnd, ProxiesLibcurlReadsCarryTheirCredentials) {
  TestHttpServer proxy;
  proxy.route("/cube.stl", ScriptedResponse{.body = "through the proxy"});
  const std::string url = "http://0.0.0.0:9/cube.stl";
  const std::string hostPort = "127.0.0.1:" + std::to_string(proxy.port());
  struct Case {
    std::string proxy;
    std::string authorization;  // the Proxy-Authorization header sent, "" for none
  } cases[] = {
      {hostPort, ""},
      {"u%40corp:p%3Aw%2F@" + hostPort, "Basic dUBjb3JwOnA6dy8="},  // u@corp:p:w/
      {"HTTP://u%40corp:p%3Aw%2F@" + hostPort + "/", "Basic dUBjb3JwOnA6dy8="},
  };
  for (const auto& c : cases) {
    Bridge b;
    EXPECT_EQ(b.open(url, {{"HTTP_PROXY", c.proxy}}), Lines{"saved " + b.downloads() + "/cube.stl"})
        << c.proxy;
    EXPECT_EQ(readFile(b.downloads() + "/cube.stl"), "through the proxy") << c.proxy;
  }
  std::vector<RecordedRequest> requests = proxy.requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].target, url);
    EXPECT_EQ(requests[i].header("Proxy-Authorization"), cases[i].authorization) << cases[i].proxy;
  }
}

}  // namespace
