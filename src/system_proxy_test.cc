// What the system's proxy settings give a request: which server serves which
// scheme and how its URL is written, then which hosts go direct (loopback, the
// exception forms, simple host names).
#include "system_proxy.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "proxy.h"
#include "redact.h"

namespace {

// The proxy chosen, "" for none, or the error's text.
std::string outcome(const Result<std::string>& r) {
  return r.ok() ? r.value : r.error->message;
}

SystemProxySettings bothServers() {
  SystemProxySettings s;
  s.HTTP = {true, "web.example", 3128};
  s.HTTPS = {true, "secure.example", 3129};
  return s;
}

}  // namespace

TEST(SystemProxy, TheSchemesServerAndItsURL) {
  struct Case {
    const char* name;
    SystemProxyServer http, https;
    std::string scheme;
    std::string expected;
  } cases[] = {
      {"http", {true, "web.example", 3128}, {}, "http", "http://web.example:3128"},
      {"https", {}, {true, "secure.example", 3129}, "https", "http://secure.example:3129"},
      {"https never takes the http server", {true, "web.example", 3128}, {}, "https", ""},
      {"http never takes the https server", {}, {true, "secure.example", 3129}, "http", ""},
      {"no other scheme", {true, "web.example", 3128}, {true, "s.example", 1}, "ftp", ""},
      {"disabled", {false, "web.example", 3128}, {}, "http", ""},
      {"enabled without a host", {true, "", 3128}, {}, "http", ""},
      {"a blank host", {true, " \t", 3128}, {}, "http", ""},
      {"blanks around the host",
       {true, " web.example ", 3128},
       {},
       "http",
       "http://web.example:3128"},
      {"port absent", {true, "web.example", 0}, {}, "http", "http://web.example:80"},
      {"https port absent", {}, {true, "secure.example", 0}, "https", "http://secure.example:80"},
      {"highest port", {true, "web.example", 65535}, {}, "http", "http://web.example:65535"},
      {"host case kept", {true, "Web.Example", 8080}, {}, "http", "http://Web.Example:8080"},
      {"underscore", {true, "web_proxy.corp", 8080}, {}, "http", "http://web_proxy.corp:8080"},
      {"IPv4 host", {true, "10.0.0.1", 8080}, {}, "http", "http://10.0.0.1:8080"},
      {"IPv6 host", {true, "fd00::1", 8080}, {}, "http", "http://[fd00::1]:8080"},
      {"bracketed IPv6 host", {true, "[fd00::1]", 8080}, {}, "http", "http://[fd00::1]:8080"},
  };
  for (const auto& c : cases) {
    SystemProxySettings s;
    s.HTTP = c.http;
    s.HTTPS = c.https;
    std::string got = outcome(systemProxyFor(s, c.scheme, "models.example"));
    EXPECT_EQ(got, c.expected) << c.name;
    // The text an error may quote is already the one redactURL writes.
    if (!got.empty()) {
      EXPECT_EQ(redactURL(got), got) << c.name;
    }
  }
}

// A server that libcurl could not use as it stands fails the requests it would
// carry, rather than letting them go out directly or to some other host; its
// error quotes the server as a URL, redacted. Requests that go direct anyway
// never see it.
TEST(SystemProxy, AServerThatCannotBeUsedFailsItsRequests) {
  const std::string notAHost = ": the server is not a host name or an address";
  const std::string badPort = ": the port is not a number from 1 to 65535";
  struct Case {
    const char* name;
    SystemProxyServer server;
    std::string expected;
  } cases[] = {
      {"a scheme in the host",
       {true, "http://web.example", 8080},
       "invalid proxy \"http://http://web.example:8080\"" + notAHost},
      {"a port in the host",
       {true, "web.example:3128", 8080},
       "invalid proxy \"http://web.example:3128:8080\"" + notAHost},
      {"user information",
       {true, "me:pw@web.example", 8080},
       "invalid proxy \"http://me:REDACTED@web.example:8080\"" + notAHost},
      {"a password holding a slash",
       {true, "me:p/w@web.example", 8080},
       "invalid proxy \"http://me:REDACTED@web.example:8080\"" + notAHost},
      {"a path",
       {true, "web.example/x", 8080},
       "invalid proxy \"http://web.example/x:8080\"" + notAHost},
      {"inner blank", {true, "web example", 8080}, "invalid proxy \"REDACTED\"" + notAHost},
      {"a control character",
       {true, "web\n.example", 8080},
       "invalid proxy \"REDACTED\"" + notAHost},
      {"non-ASCII",
       {true,
        "w\xc3\xa9"
        "b.example",
        8080},
       "invalid proxy \"http://w\xc3\xa9"
       "b.example:8080\"" +
           notAHost},
      {"port out of range",
       {true, "web.example", 65536},
       "invalid proxy \"http://web.example:65536\"" + badPort},
      {"negative port", {true, "web.example", -1}, "invalid proxy \"REDACTED\"" + badPort},
      {"an IPv6 literal, port out of range",
       {true, "fd00::1", 70000},
       "invalid proxy \"http://[fd00::1]:70000\"" + badPort},
  };
  for (const auto& c : cases) {
    SystemProxySettings s;
    s.HTTP = c.server;
    s.HTTPS = c.server;
    s.Exceptions = {"*.direct.example"};
    s.ExcludeSimpleHostnames = true;
    EXPECT_EQ(outcome(systemProxyFor(s, "http", "models.example")), c.expected) << c.name;
    EXPECT_EQ(outcome(systemProxyFor(s, "https", "models.example")), c.expected) << c.name;
    for (const char* direct : {"a.direct.example", "localhost", "127.0.0.1", "intranet"}) {
      EXPECT_EQ(outcome(systemProxyFor(s, "http", direct)), "") << c.name << " " << direct;
    }
    // Through the environment's rules too, when no variable is set.
    ProxyEnv env;
    static SystemProxySettings current;
    current = s;
    env.System = [] { return std::optional<SystemProxySettings>(current); };
    EXPECT_EQ(outcome(proxyFor(env, "http", "models.example", "")), c.expected) << c.name;
  }
}

TEST(SystemProxy, HostsThatGoDirect) {
  const std::vector<std::string> exceptions = {
      "*.local",
      "169.254/16",
      "10/8",
      "192.168.1/24",
      "172.16.0.0/12",
      "198.51.100.7/32",
      "example.org",
      "*.corp.example",
      ".inner.example",
      " Mixed.CASE.example ",
      "dotted.example.",
      "fd00::/8",
      "[2001:db8::7]",
      "203.0.113.9",
      "app-*.example",
      // in another script, matched on the ASCII form the request carries
      "exampl\u00e9.test",
      "*.B\u00dcCHER.test",
      "",
      // Malformed ranges match nothing, and never everything.
      "0.0.0.0/33",
      "1.2.3.4.5/8",
      "300/8",
      "11/x",
      "/8",
      "12./8",
      "::/129",
  };
  struct Case {
    const char* host;
    bool direct;
  } cases[] = {
      {"models.example", false},
      // loopback, whatever the exceptions say
      {"localhost", true},
      {"LocalHost.", true},
      {"app.localhost", true},
      {"127.0.0.1", true},
      {"127.1.2.3", true},
      {"::1", true},
      {"[::1]", true},
      {"::ffff:127.0.0.1", true},
      // "*.domain": the names under it, not the domain itself
      {"printer.local", true},
      {"a.b.local", true},
      {"local", false},
      {"printer.locals", false},
      {"a.corp.example", true},
      {"corp.example", false},
      {"app-7.example", true},
      {"app.example", false},
      {"xn--exampl-gva.test", true},
      {"shop.xn--bcher-kva.test", true},
      {"xn--bcher-kva.test", false},
      // ".domain" as "*.domain"
      {"x.inner.example", true},
      {"inner.example", false},
      // a bare name: that host alone
      {"example.org", true},
      {"cdn.example.org", false},
      {"badexample.org", false},
      // case and one trailing dot, on either side
      {"PRINTER.Local", true},
      {"mixed.case.example", true},
      {"EXAMPLE.ORG.", true},
      {"dotted.example", true},
      {"dotted.example.", true},
      // IPv4 ranges of one to four octets, for address literals only
      {"169.254.10.20", true},
      {"169.255.0.1", false},
      {"10.200.0.1", true},
      {"11.0.0.1", false},
      {"192.168.1.77", true},
      {"192.168.2.1", false},
      {"172.31.255.255", true},
      {"172.32.0.0", false},
      {"198.51.100.7", true},
      {"198.51.100.8", false},
      {"169.254.example", false},
      {"12.0.0.1", false},
      {"0.0.0.0", false},
      {"1.2.3.4", false},
      {"44.0.0.1", false},
      // addresses and IPv6 ranges
      {"203.0.113.9", true},
      {"203.0.113.90", false},
      {"fd12::1", true},
      {"[fd12::1]", true},
      {"FD12::ABCD", true},
      {"fe80::1", false},
      {"2001:db8::7", true},
      {"2001:DB8:0:0::7", true},
      {"2001:db8::8", false},
      // a simple name is proxied unless the switch says otherwise
      {"intranet", false},
  };
  SystemProxySettings s = bothServers();
  s.Exceptions = exceptions;
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(systemProxyFor(s, "http", c.host)), c.direct ? "" : "http://web.example:3128")
        << c.host;
    EXPECT_EQ(outcome(systemProxyFor(s, "https", c.host)),
              c.direct ? "" : "http://secure.example:3129")
        << c.host;
  }
}

TEST(SystemProxy, SimpleHostNamesAndEverything) {
  struct Case {
    const char* name;
    std::vector<std::string> exceptions;
    bool excludeSimple;
    const char* host;
    bool direct;
  } cases[] = {
      {"simple name excluded", {}, true, "intranet", true},
      {"with a trailing dot", {}, true, "intranet.", true},
      {"a dotted name is not simple", {}, true, "intranet.example", false},
      {"an IPv6 literal is not simple", {}, true, "2001:db8::1", false},
      {"an IPv4 literal is not simple", {}, true, "192.0.2.1", false},
      {"switch off", {}, false, "intranet", false},
      {"nothing excepted", {}, false, "models.example", false},
      {"\"*\" excepts every host", {"*"}, false, "models.example", true},
      {"and every address", {"*"}, false, "192.0.2.1", true},
      {"an IPv4 range never matches IPv6", {"0/0"}, false, "2001:db8::1", false},
      {"an IPv6 range never matches IPv4", {"::/0"}, false, "192.0.2.1", false},
      {"the whole IPv4 range", {"0/0"}, false, "192.0.2.1", true},
  };
  for (const auto& c : cases) {
    SystemProxySettings s = bothServers();
    s.Exceptions = c.exceptions;
    s.ExcludeSimpleHostnames = c.excludeSimple;
    EXPECT_EQ(outcome(systemProxyFor(s, "http", c.host)), c.direct ? "" : "http://web.example:3128")
        << c.name;
  }
}
