// Proxy choice from the environment: which variable serves which scheme, the
// NO_PROXY forms, loopback that never goes through a proxy, and when the
// system's settings stand in for the variables.
#include "proxy.h"

#include <map>

#include <gtest/gtest.h>

#include "system_proxy.h"

TEST(ProxyEnvironment, UpperCaseFirstThenLowerCase) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    ProxyEnv expected;
  } cases[] = {
      {"nothing set", {}, {"", "", ""}},
      {"upper case",
       {{"HTTP_PROXY", "a:1"}, {"HTTPS_PROXY", "b:2"}, {"NO_PROXY", "x"}},
       {"a:1", "b:2", "x"}},
      {"lower case",
       {{"http_proxy", "a:1"}, {"https_proxy", "b:2"}, {"no_proxy", "x"}},
       {"a:1", "b:2", "x"}},
      {"upper wins", {{"HTTP_PROXY", "up:1"}, {"http_proxy", "low:1"}}, {"up:1", "", ""}},
      {"empty upper falls to lower",
       {{"HTTP_PROXY", ""}, {"http_proxy", "low:1"}},
       {"low:1", "", ""}},
      {"ALL_PROXY is not read", {{"ALL_PROXY", "all:1"}, {"all_proxy", "all:1"}}, {"", "", ""}},
  };
  for (const auto& c : cases) {
    ProxyEnv env = proxyEnvFrom([&c](const char* name) -> std::optional<std::string> {
      auto it = c.vars.find(name);
      if (it == c.vars.end()) return std::nullopt;
      return it->second;
    });
    EXPECT_EQ(env.HTTPProxy, c.expected.HTTPProxy) << c.name;
    EXPECT_EQ(env.HTTPSProxy, c.expected.HTTPSProxy) << c.name;
    EXPECT_EQ(env.NoProxy, c.expected.NoProxy) << c.name;
  }
}

TEST(ProxyChoice, SchemeNoProxyAndLoopback) {
  struct Case {
    std::string noProxy;
    std::string scheme, host, port;
    std::string expected;  // "H" for the http proxy, "S" for the https proxy, "" direct
  } cases[] = {
      {"", "http", "models.example", "", "H"},
      {"", "https", "models.example", "", "S"},
      {"", "ftp", "models.example", "", ""},
      // never for loopback, whatever NO_PROXY says
      {"", "http", "localhost", "8080", ""},
      {"", "http", "LocalHost", "", ""},
      {"", "http", "127.0.0.1", "", ""},
      {"", "http", "127.9.8.7", "", ""},
      {"", "http", "::1", "", ""},
      {"", "http", "::ffff:127.0.0.1", "", ""},
      {"", "http", "128.0.0.1", "", "H"},
      // "*" and domain names
      {"*", "https", "models.example", "", ""},
      {"models.example", "http", "models.example", "", ""},
      {"models.example", "http", "cdn.models.example", "", ""},
      {"models.example", "http", "badmodels.example", "", "H"},
      {".models.example", "http", "models.example", "", "H"},
      {".models.example", "http", "cdn.models.example", "", ""},
      {"*.models.example", "http", "cdn.models.example", "", ""},
      {"Models.Example", "http", "MODELS.example", "", ""},
      {" a.example , models.example ", "http", "models.example", "", ""},
      {"a.example,,b.example", "http", "models.example", "", "H"},
      // ports
      {"models.example:8080", "http", "models.example", "8080", ""},
      {"models.example:8080", "http", "models.example", "", "H"},
      {"models.example:80", "http", "models.example", "", ""},
      {"models.example:443", "https", "models.example", "", ""},
      // IP addresses and prefixes match IP literals only
      {"10.1.2.3", "http", "10.1.2.3", "", ""},
      {"10.1.2.3", "http", "10.1.2.4", "", "H"},
      {"10.0.0.0/8", "http", "10.200.1.1", "", ""},
      {"10.0.0.0/8", "http", "11.0.0.1", "", "H"},
      {"10.0.0.0/8", "http", "ten.example", "", "H"},
      {"192.168.1.0/24", "http", "192.168.1.77", "", ""},
      {"192.168.1.0/33", "http", "192.168.1.77", "", "H"},
      {"2001:db8::/32", "http", "2001:db8::5", "", ""},
      {"2001:db8::/32", "http", "2001:db9::5", "", "H"},
      {"[2001:db8::1]:8080", "http", "2001:db8::1", "8080", ""},
      {"10.1.2.3:81", "http", "10.1.2.3", "", "H"},
  };
  for (const auto& c : cases) {
    ProxyEnv env{"H", "S", c.noProxy};
    std::string got = proxyFor(env, c.scheme, c.host, c.port);
    std::string want = c.expected.empty() ? "" : "http://" + c.expected;
    EXPECT_EQ(got, want) << c.noProxy << " " << c.scheme << "://" << c.host << ":" << c.port;
  }
}

TEST(ProxyChoice, ProxyTextsKeepTheirScheme) {
  struct Case {
    std::string proxy, expected;
  } cases[] = {
      {"proxy.example:3128", "http://proxy.example:3128"},
      {"http://proxy.example:3128", "http://proxy.example:3128"},
      {"https://proxy.example", "https://proxy.example"},
      {"socks5://127.0.0.1:1080", "socks5://127.0.0.1:1080"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proxyFor(ProxyEnv{c.proxy, "", ""}, "http", "models.example", ""), c.expected);
  }
}

namespace {

int systemReads = 0;

std::optional<SystemProxySettings> countedSettings() {
  ++systemReads;
  SystemProxySettings s;
  s.HTTP = {true, "sys.example", 8080};
  s.HTTPS = {true, "sys.example", 8443};
  s.Exceptions = {"*.direct.example"};
  return s;
}

std::optional<SystemProxySettings> noSettings() {
  ++systemReads;
  return std::nullopt;
}

}  // namespace

TEST(ProxyChoice, TheSystemsSettingsOnlyWithoutAnyVariable) {
  struct Case {
    const char* name;
    std::string httpProxy, httpsProxy, noProxy;
    std::string scheme, host;
    std::string expected;
    bool read;  // whether the system's settings were read
  } cases[] = {
      {"none set: http", "", "", "", "http", "models.example", "http://sys.example:8080", true},
      {"none set: https", "", "", "", "https", "models.example", "http://sys.example:8443", true},
      {"none set: an exception", "", "", "", "http", "a.direct.example", "", true},
      {"none set: loopback, never read", "", "", "", "https", "127.0.0.1", "", false},
      {"none set: localhost, never read", "", "", "", "http", "LOCALHOST", "", false},
      {"none set: IPv6 loopback, never read", "", "", "", "http", "::1", "", false},
      {"none set: another scheme, never read", "", "", "", "ftp", "models.example", "", false},
      // Any variable, even one that serves another scheme or NO_PROXY alone,
      // keeps the environment's rules exactly.
      {"HTTP_PROXY", "env:1", "", "", "http", "models.example", "http://env:1", false},
      {"HTTP_PROXY, https request", "env:1", "", "", "https", "models.example", "", false},
      {"HTTPS_PROXY, http request", "", "env:2", "", "http", "models.example", "", false},
      {"NO_PROXY alone", "", "", "other.example", "http", "models.example", "", false},
  };
  for (const auto& c : cases) {
    ProxyEnv env{c.httpProxy, c.httpsProxy, c.noProxy, countedSettings};
    systemReads = 0;
    EXPECT_EQ(proxyFor(env, c.scheme, c.host, ""), c.expected) << c.name;
    EXPECT_EQ(systemReads, c.read ? 1 : 0) << c.name;
  }

  ProxyEnv none{"", "", "", noSettings};
  systemReads = 0;
  EXPECT_EQ(proxyFor(none, "http", "models.example", ""), "") << "no settings";
  EXPECT_EQ(systemReads, 1);
  EXPECT_EQ(proxyFor(ProxyEnv{}, "http", "models.example", ""), "") << "no reader";

  // Only the process's environment reads the system; one from a lookup never does.
  EXPECT_EQ(proxyEnvFromProcess().System, &readSystemProxySettings);
  EXPECT_EQ(proxyEnvFrom([](const char*) { return std::nullopt; }).System, nullptr);
}
