// Redaction tables: what the log and error texts may show of a URL, and what
// of the HTTP client's messages. The received link's form is checked through
// the listener, which logs it.
#include "redact.h"

#include <gtest/gtest.h>

namespace {

TEST(RedactURL, HidesTokensAndPasswords) {
  const struct {
    const char* name;
    const char* raw;
    const char* want;
  } cases[] = {
      {"no token unchanged", "https://h/a.stl?x=1&b=%20", "https://h/a.stl?x=1&b=%20"},
      {"scheme case only", "HTTPS://h/a", "https://h/a"},
      {"token hidden, query re-encoded", "https://h/m.3mf?b=1&token=abc&a=x%20y",
       "https://h/m.3mf?a=x+y&b=1&token=REDACTED"},
      {"empty token", "http://h/?token=", "http://h/?token=REDACTED"},
      {"two tokens become one", "http://h/?token=a&token=b", "http://h/?token=REDACTED"},
      {"Token is another key", "http://h/?Token=a", "http://h/?Token=a"},
      {"password hidden", "http://me:pw@h/", "http://me:REDACTED@h/"},
      {"both", "http://me:pw@h/?token=t", "http://me:REDACTED@h/?token=REDACTED"},
      {"unparsable", "http://h/%zz?token=secret", "REDACTED"},
      {"token in the fragment is not a query", "http://h/#token=a", "http://h/#token=a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redactURL(c.raw), c.want);
    // The parsed form gives the same, so the text need not be parsed again.
    Result<URL> parsed = parseURL(c.raw);
    EXPECT_EQ(redactURL(parsed), c.want);
    if (parsed.ok()) {
      EXPECT_EQ(redactURL(parsed.value), c.want);
    }
  }
}

TEST(WithoutSecrets, HidesEveryPasswordTheClientWasGiven) {
  const struct {
    const char* name;
    const char* proxy;
    const char* url;
    const char* message;
    const char* want;
  } cases[] = {
      {"nothing to hide", "", "http://h/?token=t", "Could not resolve host: h",
       "Could not resolve host: h"},
      {"proxy password, every time", "http://pu:pp@proxy:3128", "http://h/", "pp then pp again",
       "REDACTED then REDACTED again"},
      {"proxy text that does not parse", "pu:p%zz@bad host:1", "http://h/",
       "proxy pu:p%zz@bad host", "proxy pu:REDACTED@bad host"},
      {"URL password as written and decoded", "", "http://u:p%40ss@h/", "sent p%40ss as p@ss",
       "sent REDACTED as REDACTED"},
      {"user alone is no secret", "", "http://u@h/", "user u", "user u"},
      // An opaque URL has no user information: nothing of the message goes.
      {"no password in an opaque URL", "", "ftp:p@x", "unsupported protocol scheme \"ftp\"",
       "unsupported protocol scheme \"ftp\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<URL> u = parseURL(c.url);
    ASSERT_TRUE(u.ok());
    EXPECT_EQ(withoutSecrets(c.message, c.proxy, u.value), c.want);
  }
}

}  // namespace
