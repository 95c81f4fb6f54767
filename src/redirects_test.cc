// The redirect rules as tables, without a server: which statuses are followed,
// where a Location leads, and which Referer the next request may carry.
#include "redirects.h"

#include <gtest/gtest.h>

namespace {

URL parsed(const std::string& raw) {
  Result<URL> u = parseURL(raw);
  EXPECT_TRUE(u.ok()) << raw;
  return u.value;
}

TEST(Redirects, OnlyTheFiveRedirectCodesAreFollowed) {
  for (int code : {301, 302, 303, 307, 308}) EXPECT_TRUE(isFollowedRedirect(code)) << code;
  for (int code : {200, 204, 300, 304, 305, 306, 309, 399, 404}) {
    EXPECT_FALSE(isFollowedRedirect(code)) << code;
  }
}

TEST(Redirects, LocationIsResolvedOrTakenAsSent) {
  const URL current = parsed("http://u:pw@h:8080/a/b?q=1#f");
  const struct {
    const char* name;
    const char* location;
    const char* want;  // the next URL's text with its secrets; "" when refused
  } cases[] = {
      {"absolute path", "/x", "http://u:pw@h:8080/x"},
      {"relative path", "x?y=2", "http://u:pw@h:8080/a/x?y=2"},
      {"dot segments", "../x", "http://u:pw@h:8080/x"},
      {"query only", "?r=2", "http://u:pw@h:8080/a/b?r=2"},
      {"fragment only", "#g", "http://u:pw@h:8080/a/b?q=1#g"},
      {"its own fragment", "x#y", "http://u:pw@h:8080/a/x#y"},
      {"escapes as written", "x%ff%2F", "http://u:pw@h:8080/a/x%ff%2F"},
      {"raw bytes escaped", "caf\xC3\xA9", "http://u:pw@h:8080/a/caf%C3%A9"},
      {"absolute, dots as sent", "http://o/a/../b", "http://o/a/../b"},
      {"absolute, as sent", "HTTPS://Other:9/Y?token=t", "https://Other:9/Y?token=t"},
      {"another scheme, as sent", "ftp://h/x", "ftp://h/x"},
      {"authority without scheme takes current's", "//other/y", "http://other/y"},
      // libcurl would turn this into a request to host "x".
      {"empty authority stays empty", "http:///x", "http:///x"},
      {"does not parse", "http://[::1/x", ""},
      {"bad escape", "/a%zz", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<URL> next = redirectTarget(current, c.location);
    EXPECT_EQ(next ? urlStringWithSecrets(*next) : "", c.want);
  }
}

TEST(Redirects, AFragmentNeverOutlivesItsHop) {
  std::optional<URL> first = redirectTarget(parsed("http://h/a#start"), "/b/c?t=1#frag");
  ASSERT_TRUE(first);
  EXPECT_EQ(urlString(*first), "http://h/b/c?t=1#frag");
  std::optional<URL> second = redirectTarget(*first, "d");
  ASSERT_TRUE(second);
  EXPECT_EQ(urlString(*second), "http://h/b/d");
}

TEST(Redirects, RefererNeverCarriesSecretsOffTheOrigin) {
  const struct {
    const char* name;
    const char* from;
    const char* to;
    const char* want;  // "" sends none
  } cases[] = {
      {"same origin: all but user and fragment", "http://u:p@h/a?token=t#f", "http://h/b",
       "http://h/a?token=t"},
      {"default port and host case are one origin", "http://h:80/a?v=1", "http://H/b",
       "http://h:80/a?v=1"},
      {"https default port", "https://h:443/a", "https://h/b", "https://h:443/a"},
      {"another host: origin only", "http://h/a?token=t", "http://other/x", "http://h/"},
      {"another port: origin only", "http://h:81/a?token=t", "http://h/x", "http://h:81/"},
      {"http to https: origin only", "http://h/a?token=t", "https://h/a", "http://h/"},
      {"https to http: none", "https://h/a", "http://h/a", ""},
      {"https to http elsewhere: none", "https://h/a", "http://other/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refererFor(parsed(c.from), parsed(c.to)), c.want);
  }
  // A header value never carries a line break, however the URL came to hold one.
  URL broken = parsed("http://h/a");
  broken.Host = "h\r\nX-Injected: 1";
  EXPECT_EQ(refererFor(broken, parsed("http://other/")), "");
}

}  // namespace
