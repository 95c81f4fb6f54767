// Redaction tables: what the log and error texts may show of a URL, and what
// of the HTTP client's messages. The received link's form is checked through
// the listener, which logs it.
#include "redact.h"

#include <gtest/gtest.h>

#include "text.h"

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
      {"token key matched decoded", "http://h/?%74oken=a", "http://h/?token=REDACTED"},
      // The credentials of signed links: their keys in any ASCII case.
      {"S3 presigned: signature, credential and session token",
       "https://b.s3.amazonaws.com/m.stl?X-Amz-Algorithm=AWS4-HMAC-SHA256"
       "&X-Amz-Credential=AKIA%2F20260101%2Fus-east-1%2Fs3%2Faws4_request&X-Amz-Date=20260101T0Z"
       "&X-Amz-Expires=900&X-Amz-Security-Token=FwoG%2B%2Bz&X-Amz-SignedHeaders=host"
       "&X-Amz-Signature=0a1b2c",
       "https://b.s3.amazonaws.com/m.stl?X-Amz-Algorithm=AWS4-HMAC-SHA256"
       "&X-Amz-Credential=REDACTED&X-Amz-Date=20260101T0Z&X-Amz-Expires=900"
       "&X-Amz-Security-Token=REDACTED&X-Amz-Signature=REDACTED&X-Amz-SignedHeaders=host"},
      {"GCS signed",
       "https://s.example/b/m.3mf?X-Goog-Algorithm=G4&X-Goog-Credential=sa%40p&X-Goog-Signature=9f",
       "https://s.example/b/m.3mf?X-Goog-Algorithm=G4&X-Goog-Credential=REDACTED"
       "&X-Goog-Signature=REDACTED"},
      {"CDN signed", "https://d.example/m.stl?Signature=a~b_c-&Key-Pair-Id=K1&Expires=1",
       "https://d.example/m.stl?Expires=1&Key-Pair-Id=K1&Signature=REDACTED"},
      {"shared access signature, and keys that merely hold sig",
       "https://a.example/c/m.stl?sv=2022&sp=r&sig=abc%3D&design=x&signature2=y",
       "https://a.example/c/m.stl?design=x&sig=REDACTED&signature2=y&sp=r&sv=2022"},
      {"bearer token", "http://h/?access_token=ya29.a0&token_type=Bearer",
       "http://h/?access_token=REDACTED&token_type=Bearer"},
      {"each spelling keeps its own key", "http://h/?SIG=a&Sig=b&sig=c",
       "http://h/?SIG=REDACTED&Sig=REDACTED&sig=REDACTED"},
      {"two values become one", "http://h/?X-Amz-Signature=a&X-Amz-Signature=b",
       "http://h/?X-Amz-Signature=REDACTED"},
      {"empty and bare values", "http://h/?Signature=&sig",
       "http://h/?Signature=REDACTED&sig=REDACTED"},
      {"keys matched decoded", "http://h/?%73ig=a&X%2damz%2DSignature=b",
       "http://h/?X-amz-Signature=REDACTED&sig=REDACTED"},
      {"only token keeps its case", "http://h/?TOKEN=a&Access_Token=b",
       "http://h/?Access_Token=REDACTED&TOKEN=a"},
      {"near names are no credentials",
       "http://h/?sigs=a&xsig=b&X-Amz-Signature2=c&access_token_expiry=d&X-Amz-Signed=e",
       "http://h/?sigs=a&xsig=b&X-Amz-Signature2=c&access_token_expiry=d&X-Amz-Signed=e"},
      // Long s upper-cases to S outside ASCII: no match.
      {"no case folding beyond ASCII", "http://h/?%C5%BFig=a", "http://h/?%C5%BFig=a"},
      {"signature in the fragment is not a query", "http://h/#sig=a", "http://h/#sig=a"},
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

TEST(RedactURL, CredentialKeysInAnyAsciiCase) {
  for (const char* key :
       {"X-Amz-Signature", "X-Amz-Credential", "X-Amz-Security-Token", "X-Goog-Signature",
        "X-Goog-Credential", "Signature", "sig", "access_token"}) {
    for (const std::string& spelled : {std::string(key), asciiLower(key), toUpper(key)}) {
      SCOPED_TRACE(spelled);
      EXPECT_EQ(redactURL("http://h/?" + spelled + "=s3cr%2Bt"),
                "http://h/?" + spelled + "=REDACTED");
    }
  }
}

TEST(RedactReceivedURL, HidesCredentialsOfTheLinkAndOfItsUrls) {
  const struct {
    const char* name;
    const char* raw;
    const char* want;
  } cases[] = {
      {"nothing to hide", "corvalith://open?url=https%3A%2F%2Fh%2Fm&filename=a",
       "corvalith://open?url=https%3A%2F%2Fh%2Fm&filename=a"},
      {"the download URL's signature",
       "corvalith://open?url=https%3A%2F%2Fh%2Fm%3FX-Amz-Signature%3Ds1%26v%3D1",
       "corvalith://open?url=https%3A%2F%2Fh%2Fm%3FX-Amz-Signature%3DREDACTED%26v%3D1"},
      {"the link's own", "corvalith://open?Sig=s2&token=t&Token=u&url=x",
       "corvalith://open?Sig=REDACTED&Token=u&token=REDACTED&url=x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redactReceivedURL(c.raw), c.want) << c.name;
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
      // libcurl quotes the URL as it was handed over: the value as written
      // goes, and the decoded one with it.
      {"signature as written and decoded", "", "http://h/m?X-Amz-Signature=ab%2Bc+d&v=1",
       "GET http://h/m?X-Amz-Signature=ab%2Bc+d&v=1 sent ab+c d",
       "GET http://h/m?X-Amz-Signature=REDACTED&v=1 sent REDACTED"},
      {"every credential key, any case", "",
       "http://h/?x-goog-credential=sa%40p&SIG=zz9&access_token=at1&X-AMZ-SECURITY-TOKEN=st1",
       "sa%40p sa@p zz9 at1 st1", "REDACTED REDACTED REDACTED REDACTED REDACTED"},
      {"key matched decoded", "", "http://h/?%73ig=s1g", "s1g", "REDACTED"},
      {"near names and Token are no credentials", "", "http://h/?design=d3s1gn&Token=T0k&sigs=s5",
       "d3s1gn T0k s5", "d3s1gn T0k s5"},
      {"empty value", "", "http://h/?sig=&Signature", "sig= Signature", "sig= Signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<URL> u = parseURL(c.url);
    ASSERT_TRUE(u.ok());
    EXPECT_EQ(withoutSecrets(c.message, c.proxy, u.value), c.want);
  }
}

// libcurl quotes the proxy text whole, as it was handed over, when it cannot
// read it (these are its messages); a proxy's user information may hold "/",
// "?" and "#" unencoded, so the text is written as redactProxy gives it, and
// its password read either way is hidden wherever else it stands.
TEST(WithoutSecrets, AProxyIsQuotedRedacted) {
  const struct {
    const char* name;
    const char* proxy;
    const char* message;
    const char* want;
  } cases[] = {
      {"a slash in the password", "http://pu:pQ7/secret@127.0.0.1:1",
       "Unsupported proxy syntax in 'http://pu:pQ7/secret@127.0.0.1:1'",
       "Unsupported proxy syntax in 'http://pu:REDACTED@127.0.0.1:1'"},
      {"a question mark and a number sign", "http://pu:a?b#c@127.0.0.1:1",
       "Unsupported proxy syntax in 'http://pu:a?b#c@127.0.0.1:1'",
       "Unsupported proxy syntax in 'http://pu:REDACTED@127.0.0.1:1'"},
      {"an unencoded at sign", "http://pu:p@ss@127.0.0.1:1",
       "Unsupported proxy syntax in 'http://pu:p@ss@127.0.0.1:1'",
       "Unsupported proxy syntax in 'http://pu:REDACTED@127.0.0.1:1'"},
      {"an unsupported scheme", "ftp://pu:pw@proxy:21",
       "Unsupported proxy scheme for 'ftp://pu:pw@proxy:21'",
       "Unsupported proxy scheme for 'ftp://pu:REDACTED@proxy:21'"},
      {"no HTTPS-proxy support", "https://pu:p/w@proxy",
       "Unsupported proxy 'https://pu:p/w@proxy', libcurl is built without the HTTPS-proxy "
       "support.",
       "Unsupported proxy 'https://pu:REDACTED@proxy', libcurl is built without the HTTPS-proxy "
       "support."},
      {"a text that does not parse", "http://pu:s3cret PW@proxy:1",
       "Unsupported proxy syntax in 'http://pu:s3cret PW@proxy:1'",
       "Unsupported proxy syntax in 'REDACTED'"},
      {"an at sign without a scheme before it", "pu:/s3cret@proxy:1",
       "Unsupported proxy scheme for 'pu:/s3cret@proxy:1'",
       "Unsupported proxy scheme for 'REDACTED'"},
      {"quoted twice, the password on its own too", "http://pu:pQ7/secret@h:1",
       "'http://pu:pQ7/secret@h:1' and 'http://pu:pQ7/secret@h:1', pQ7/secret",
       "'http://pu:REDACTED@h:1' and 'http://pu:REDACTED@h:1', REDACTED"},
      {"a token in the proxy's query", "http://proxy:1/?token=t0k",
       "Unsupported proxy syntax in 'http://proxy:1/?token=t0k'",
       "Unsupported proxy syntax in 'http://proxy:1/?token=REDACTED'"},
      {"no password: as it stands", "http://pu@proxy:99999",
       "Unsupported proxy syntax in 'http://pu@proxy:99999'",
       "Unsupported proxy syntax in 'http://pu@proxy:99999'"},
      {"the host alone is no secret", "http://pu:pw@proxy.example:3128",
       "Could not resolve proxy: proxy.example", "Could not resolve proxy: proxy.example"},
  };
  Result<URL> u = parseURL("http://h/m");
  ASSERT_TRUE(u.ok());
  for (const auto& c : cases) {
    EXPECT_EQ(withoutSecrets(c.message, c.proxy, u.value), c.want) << c.name;
  }
}

}  // namespace
