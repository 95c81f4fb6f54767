// Proxy choice from the environment: which variable serves which scheme, the
// NO_PROXY forms, loopback that never goes through a proxy, and when the
// system's settings stand in for the variables.
#include "proxy.h"

#include <map>

#include <gtest/gtest.h>

#include "system_proxy.h"

namespace {

// The proxy chosen, "" for none, or the error's text.
std::string outcome(const Result<std::string>& r) {
  return r.ok() ? r.value : r.error->message;
}

}  // namespace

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
      // an entry in another script matches the ASCII form the request carries
      {"exampl\u00e9.test", "http", "xn--exampl-gva.test", "", ""},
      {".EXAMPL\u00c9.test", "http", "cdn.xn--exampl-gva.test", "", ""},
      {"*.exampl\u00e9.test", "http", "xn--exampl-gva.test", "", "H"},
      {"xn--exampl-gva.test", "http", "xn--exampl-gva.test", "", ""},
      {"exampl\u00e9.test:8080", "http", "xn--exampl-gva.test", "8080", ""},
      {"\xff.test", "http", "xn--exampl-gva.test", "", "H"},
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
    std::string got = outcome(proxyFor(env, c.scheme, c.host, c.port));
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
    EXPECT_EQ(outcome(proxyFor(ProxyEnv{c.proxy, "", ""}, "http", "models.example", "")),
              c.expected);
  }
}

// Texts libcurl reads as the proxy they name are handed over as written, a
// scheme added where there is none.
TEST(ProxyChoice, ProxiesLibcurlReadsAsWrittenAreKept) {
  struct Case {
    std::string proxy, expected;
  } cases[] = {
      {"proxy.example:3128", "http://proxy.example:3128"},
      // libcurl would guess ftp from the name without a scheme.
      {"ftp.corp.example:3128", "http://ftp.corp.example:3128"},
      {"[::1]:3128", "http://[::1]:3128"},
      {"u:p@proxy.example:3128", "http://u:p@proxy.example:3128"},
      {"http://u%40corp:p%3Aw%2F%25%3F%23@proxy.example:3128",
       "http://u%40corp:p%3Aw%2F%25%3F%23@proxy.example:3128"},
      {"http://u%C3%A9:p%E2%82%AC@proxy.example", "http://u%C3%A9:p%E2%82%AC@proxy.example"},
      {"http://u:@proxy.example", "http://u:@proxy.example"},
      {"http://:p@proxy.example", "http://:p@proxy.example"},
      {"http://u@proxy.example", "http://u@proxy.example"},
      {"http://[fd00::1]:3128", "http://[fd00::1]:3128"},
      {"http://u:p@[2001:db8::7]", "http://u:p@[2001:db8::7]"},
      {"http://[fe80::1%25eth0]:3128", "http://[fe80::1%25eth0]:3128"},
      {"https://proxy.example", "https://proxy.example"},
      {"HTTPS://Proxy.Example:8443", "HTTPS://Proxy.Example:8443"},
      {"socks4://127.0.0.1:1080", "socks4://127.0.0.1:1080"},
      {"socks4a://127.0.0.1:1080", "socks4a://127.0.0.1:1080"},
      {"socks5h://u:p@127.0.0.1:1080", "socks5h://u:p@127.0.0.1:1080"},
      {"socks://127.0.0.1:1080", "socks://127.0.0.1:1080"},
      {"http://10.0.0.1:1", "http://10.0.0.1:1"},
      {"http://proxy.example:65535", "http://proxy.example:65535"},
      {"http://proxy.example:03128", "http://proxy.example:03128"},
      {"http://proxy.example:", "http://proxy.example:"},
      {"http://proxy.example:3128/", "http://proxy.example:3128/"},
      {"http://pr%6Fxy.example:3128", "http://pr%6Fxy.example:3128"},
      {"http://web_proxy.corp-1.example", "http://web_proxy.corp-1.example"},
  };
  for (const auto& c : cases) {
    ProxyEnv env{c.proxy, c.proxy, ""};
    EXPECT_EQ(outcome(proxyFor(env, "http", "models.example", "")), c.expected) << c.proxy;
    EXPECT_EQ(outcome(proxyFor(env, "https", "models.example", "")), c.expected) << c.proxy;
  }
}

// A proxy text libcurl would drop (and go direct), read otherwise than the user
// meant, or refuse while quoting it whole, fails the request with the reason,
// the proxy quoted as redactProxy gives it. Only where it would be used: a
// request that goes direct never sees it.
TEST(ProxyChoice, AProxyThatCannotBeUsedFailsTheRequest) {
  const std::string userControl = ": the user name holds a control character once decoded";
  const std::string passwordControl = ": the password holds a control character once decoded";
  const std::string noHost = ": no host";
  const std::string badPort = ": the port is not a number from 1 to 65535";
  const std::string notAHost = ": the host is not a host name or an address";
  const std::string badIPv6 = ": the host is not an IPv6 address";
  struct Case {
    std::string proxy, expected;
  } cases[] = {
      // a host in another script, which libcurl would fail on with its own words
      {"http://pr\u00f8xy.example:3128",
       "invalid proxy \"http://pr\u00f8xy.example:3128\": the host is not in ASCII form (write a "
       "name in another script as its xn-- name)"},
      {"http://pr%C3%B8xy.example:3128",
       "invalid proxy \"http://pr%C3%B8xy.example:3128\": the host is not in ASCII form (write a "
       "name in another script as its xn-- name)"},
      // control bytes once decoded: libcurl 7.88 drops the proxy for these
      {"http://u%0Ax:p@127.0.0.1:3128",
       "invalid proxy \"http://u%0Ax:REDACTED@127.0.0.1:3128\"" + userControl},
      {"u%0Ax:p@127.0.0.1:3128",
       "invalid proxy \"http://u%0Ax:REDACTED@127.0.0.1:3128\"" + userControl},
      {"http://u%00@proxy.example", "invalid proxy \"http://u%00@proxy.example\"" + userControl},
      {"http://u%1f:p@proxy.example",
       "invalid proxy \"http://u%1F:REDACTED@proxy.example\"" + userControl},
      {"http://u%7F:p@proxy.example",
       "invalid proxy \"http://u%7F:REDACTED@proxy.example\"" + userControl},
      {"http://u:p%0D%0A@proxy.example",
       "invalid proxy \"http://u:REDACTED@proxy.example\"" + passwordControl},
      {"socks5://u:%09@127.0.0.1:1080",
       "invalid proxy \"socks5://u:REDACTED@127.0.0.1:1080\"" + passwordControl},
      // percent signs that start no escape
      {"http://u%zz:p@proxy.example",
       "invalid proxy \"REDACTED\": the user name holds a \"%\" that starts no escape"},
      {"http://u%4:p@proxy.example",
       "invalid proxy \"REDACTED\": the user name holds a \"%\" that starts no escape"},
      {"http://u:p%@proxy.example",
       "invalid proxy \"REDACTED\": the password holds a \"%\" that starts no escape"},
      {"http://u:p%G1@proxy.example",
       "invalid proxy \"REDACTED\": the password holds a \"%\" that starts no escape"},
      {"http://pro%xy.example",
       "invalid proxy \"REDACTED\": the host holds a \"%\" that starts no escape"},
      // no host
      {"http://", "invalid proxy \"http://\"" + noHost},
      {"http://:3128", "invalid proxy \"http://:3128\"" + noHost},
      {":3128", "invalid proxy \"http://:3128\"" + noHost},
      {"http://u:p@", "invalid proxy \"http://u:REDACTED@\"" + noHost},
      {"http://u:p@:3128", "invalid proxy \"http://u:REDACTED@:3128\"" + noHost},
      {"http://u:p@/x", "invalid proxy \"http://u:REDACTED@/x\"" + noHost},
      {"http:///proxy.example:3128",
       "invalid proxy \"http:///proxy.example:3128\": the scheme is not followed by exactly "
       "\"//\""},
      // ports
      {"proxy.example:99999", "invalid proxy \"http://proxy.example:99999\"" + badPort},
      {"http://proxy.example:65536", "invalid proxy \"http://proxy.example:65536\"" + badPort},
      {"http://proxy.example:0", "invalid proxy \"http://proxy.example:0\"" + badPort},
      {"http://proxy.example:3128x", "invalid proxy \"REDACTED\"" + badPort},
      {"http://proxy.example:-1", "invalid proxy \"REDACTED\"" + badPort},
      {"http://proxy.example:+80", "invalid proxy \"REDACTED\"" + badPort},
      {"http://proxy.example:0x50", "invalid proxy \"REDACTED\"" + badPort},
      {"http://u:p@proxy.example:123456789012",
       "invalid proxy \"http://u:REDACTED@proxy.example:123456789012\"" + badPort},
      {"http://[fd00::1]:70000", "invalid proxy \"http://[fd00::1]:70000\"" + badPort},
      // schemes libcurl has no proxy for
      {"ftp://u:p@proxy.example:21",
       "invalid proxy \"ftp://u:REDACTED@proxy.example:21\": unsupported scheme \"ftp\""},
      {"socks6://proxy.example",
       "invalid proxy \"socks6://proxy.example\": unsupported scheme \"socks6\""},
      {"HTTPX://proxy.example",
       "invalid proxy \"httpx://proxy.example\": unsupported scheme \"HTTPX\""},
      {"http:/proxy.example:3128",
       "invalid proxy \"http:/proxy.example:3128\": the scheme is not followed by exactly \"//\""},
      // what libcurl would read as another host, or not at all
      {"http://pu:pQ7/secret@127.0.0.1:1",
       "invalid proxy \"http://pu:REDACTED@127.0.0.1:1\": a \"/\", \"?\" or \"#\" in the user "
       "name or password is not written as %2F, %3F or %23"},
      {"http://pu:123?secret@127.0.0.1:1",
       "invalid proxy \"http://pu:REDACTED@127.0.0.1:1\": a \"/\", \"?\" or \"#\" in the user "
       "name or password is not written as %2F, %3F or %23"},
      {"http://pu:p#secret@127.0.0.1:1",
       "invalid proxy \"http://pu:REDACTED@127.0.0.1:1\": a \"/\", \"?\" or \"#\" in the user "
       "name or password is not written as %2F, %3F or %23"},
      {"http://u:p@ss@proxy.example",
       "invalid proxy \"http://u:REDACTED@proxy.example\": an \"@\" in the user name or password "
       "is not written as %40"},
      {"http://proxy.example:3128 ",
       "invalid proxy \"REDACTED\": the proxy holds a control character or a space"},
      {"http://u:s3cret PW@proxy.example",
       "invalid proxy \"REDACTED\": the proxy holds a control character or a space"},
      {"http://prox$y.example", "invalid proxy \"http://prox$y.example\"" + notAHost},
      {"http://pro%2Fxy.example", "invalid proxy \"REDACTED\"" + notAHost},
      {"http://pro%0Axy.example",
       "invalid proxy \"REDACTED\": the host holds a control character once decoded"},
      {"http://[fd00::1:3128", "invalid proxy \"REDACTED\": the IPv6 address has no \"]\""},
      {"http://[fd00::1]x", "invalid proxy \"REDACTED\": the IPv6 address is followed by more"},
      {"http://[fd00::g]:3128", "invalid proxy \"http://[fd00::g]:3128\"" + badIPv6},
      {"http://[proxy.example]", "invalid proxy \"http://[proxy.example]\"" + badIPv6},
      {"http://[fe80::1%eth0]:3128",
       "invalid proxy \"REDACTED\": the IPv6 address's zone is not \"%25\" and an interface name"},
      {"http://[fe80::1%25]:3128",
       "invalid proxy \"http://[fe80::1%25]:3128\": the IPv6 address's zone is not \"%25\" and an "
       "interface name"},
      {"http://[fe80::1%25a/b]:3128", "invalid proxy \"REDACTED\": the IPv6 address has no \"]\""},
      {"http://[fe80::g%25eth0]:3128", "invalid proxy \"http://[fe80::g%25eth0]:3128\"" + badIPv6},
  };
  for (const auto& c : cases) {
    ProxyEnv env{c.proxy, c.proxy, "direct.example"};
    EXPECT_EQ(outcome(proxyFor(env, "http", "models.example", "")), c.expected) << c.proxy;
    EXPECT_EQ(outcome(proxyFor(env, "https", "models.example", "")), c.expected) << c.proxy;
    for (const char* direct : {"direct.example", "localhost", "127.0.0.1", "::1"}) {
      EXPECT_EQ(outcome(proxyFor(env, "http", direct, "")), "") << c.proxy << " " << direct;
    }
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
    EXPECT_EQ(outcome(proxyFor(env, c.scheme, c.host, "")), c.expected) << c.name;
    EXPECT_EQ(systemReads, c.read ? 1 : 0) << c.name;
  }

  ProxyEnv none{"", "", "", noSettings};
  systemReads = 0;
  EXPECT_EQ(outcome(proxyFor(none, "http", "models.example", "")), "") << "no settings";
  EXPECT_EQ(systemReads, 1);
  EXPECT_EQ(outcome(proxyFor(ProxyEnv{}, "http", "models.example", "")), "") << "no reader";

  // Only the process's environment reads the system; one from a lookup never does.
  EXPECT_EQ(proxyEnvFromProcess().System, &readSystemProxySettings);
  EXPECT_EQ(proxyEnvFrom([](const char*) { return std::nullopt; }).System, nullptr);
}
