/*
 * Pins down the link code with tables of input and expected output, run row by row. Parsing is
 * checked first, part by part and by its exact error texts; the later groups then use parseURL to
 * build their inputs, so a parsing fault can show up as failures in the writing and resolving
 * tests too. Writing is checked by parsing a text and comparing what urlString gives back, and
 * resolving by comparing written text and then the separate parts. The query and host splitting
 * tests stand apart and work on plain text. No state is shared between tests.
 */
#include "url.h"

#include <gtest/gtest.h>

namespace {

// One link and the parts it must give. The Has flags are not among them, so an empty rawQuery
// stands both for no "?" and for a "?" with nothing after it; the round trip in
// GivesBackWhatWasParsed tells those two apart.
struct ParseCase {
  const char* name;
  const char* raw;
  const char* scheme;
  const char* opaque;
  const char* host;
  const char* path;
  const char* rawQuery;
};

TEST(URLParse, SplitsTheGenericSyntax) {
  const ParseCase cases[] = {
      {"host and query", "corvalith://open?url=x", "corvalith", "", "open", "", "url=x"},
      {"scheme lower-cased", "CorValith://open?a", "corvalith", "", "open", "", "a"},
      {"opaque rest", "corvalith:delete?url=x", "corvalith", "delete", "", "", "url=x"},
      {"empty authority", "corvalith://", "corvalith", "", "", "", ""},
      {"path after empty authority", "corvalith:///open", "corvalith", "", "", "/open", ""},
      {"single slash is all path", "corvalith:/a/b", "corvalith", "", "", "/a/b", ""},
      {"port kept with host", "corvalith://open:80/x", "corvalith", "", "open:80", "/x", ""},
      {"path decoded", "http://h/a%20b/%3F", "http", "", "h", "/a b/?", ""},
      {"user info not in host", "http://u:p@h:8080/", "http", "", "h:8080", "/", ""},
      {"last @ ends user info", "http://a@b@h/", "http", "", "h", "/", ""},
      {"ipv6 literal with port", "http://[::1]:631/", "http", "", "[::1]:631", "/", ""},
      {"host escape of a high byte", "http://%C3%BC/", "http", "", "\xC3\xBC", "/", ""},
      {"fragment cut first", "http://h/p#x?y", "http", "", "h", "/p", ""},
      {"no scheme, plain path", "models/a.stl", "", "", "", "models/a.stl", ""},
      {"no scheme, empty authority", "///x", "", "", "", "/x", ""},
      {"no scheme, authority", "//h/x", "", "", "h", "/x", ""},
      {"digit first is no scheme", "1a/b:c", "", "", "", "1a/b:c", ""},
      {"empty text", "", "", "", "", "", ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result<URL> u = parseURL(c.raw);
    // A failed parse ends the whole test here, since the parts below would mean nothing. The
    // message is read only when the assertion fails, which is when there is an error to read.
    ASSERT_TRUE(u.ok()) << u.error->message;
    // These are EXPECT checks, so one run reports each part of a row that is wrong and still goes
    // on to the next row.
    EXPECT_EQ(u.value.Scheme, c.scheme);
    EXPECT_EQ(u.value.Opaque, c.opaque);
    EXPECT_EQ(u.value.Host, c.host);
    EXPECT_EQ(u.value.Path, c.path);
    EXPECT_EQ(u.value.RawQuery, c.rawQuery);
  }
}

// The cuts come before the decoding: "%40" and "%3A" turn into "@" and ":" only once the name and
// password are apart. Decoding first would give "us@er:p:ss@h", where an escaped character could
// pass for a separator.
TEST(URLParse, UserInformationIsDecoded) {
  Result<URL> u = parseURL("https://us%40er:p%3Ass@h/");
  ASSERT_TRUE(u.ok());
  EXPECT_TRUE(u.value.HasUser);
  EXPECT_EQ(u.value.Username, "us@er");
  EXPECT_TRUE(u.value.HasPassword);
  EXPECT_EQ(u.value.Password, "p:ss");
}

TEST(URLParse, RefusesWhatTheSyntaxForbids) {
  const struct {
    const char* name;
    const char* raw;
    // The text after the redacted prefix, compared in full; nullptr marks a row that must parse,
    // set beside the refused ones for contrast.
    const char* reason;
  } cases[] = {
      {"control byte", "corvalith://open?url=a\x01", "invalid control character in URL"},
      {"delete byte", "http://h/\x7f", "invalid control character in URL"},
      {"line feed", "http://h/a\nb", "invalid control character in URL"},
      {"leading colon", ":open", "missing protocol scheme"},
      {"slash path without colon parses", "a/b", nullptr},
      {"colon without scheme", "1http://x", "first path segment in URL cannot contain colon"},
      {"space in host", "http://a b/", "invalid character \" \" in host name"},
      {"slash escape in host", "http://a%2Fb/", "invalid URL escape \"%2F\""},
      {"port not digits", "http://h:8x/", "invalid port \":8x\" after host"},
      {"port after ipv6", "http://[::1]x/", "invalid port \"x\" after host"},
      {"unclosed ipv6", "http://[::1/", "missing ']' in host"},
      {"bad escape in path", "http://h/%zz", "invalid URL escape \"%zz\""},
      {"short escape at end", "http://h/%4", "invalid URL escape \"%4\""},
      {"bad escape in fragment", "http://h/#%", "invalid URL escape \"%\""},
      {"bad user character", "http://a b@h/", "invalid userinfo"},
      {"bad user escape", "http://a%zz@h/", "invalid URL escape \"%zz\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<URL> u = parseURL(c.raw);
    // Must come before the checks below: a row without a reason has no error to dereference, and
    // building a string from nullptr is undefined.
    if (c.reason == nullptr) {
      EXPECT_TRUE(u.ok());
      continue;
    }
    // ASSERT and not EXPECT, because the next statement dereferences the error.
    ASSERT_FALSE(u.ok());
    // The link itself never appears in the reason: it may carry a token.
    EXPECT_EQ(u.error->message, std::string("parse \"REDACTED\": ") + c.reason);
  }
}

// These texts must survive unchanged, including differences the decoded parts cannot show. A bare
// "?" or "#" at the end comes back although the query or fragment is empty, and "%zz" is accepted
// in a query, which is kept encoded, while in a path it is refused.
TEST(URLString, GivesBackWhatWasParsed) {
  const char* same[] = {
      "corvalith://open?url=https%3A%2F%2Fh%2Fa.stl&slicer=x",
      "corvalith:open?url=x",
      "corvalith://",
      "corvalith:///a/b",
      "http://",
      "http://h:8080/a%2Fb/c%20d?q=%zz#frag%20x",
      "https://user@h/",
      "http://[::1]:631/p?",
      "http://h/#",
      "http://h/a;b,c=d@e",
      "http://h/#a!(*)?/",
      "http://%C3%BC\xC3\xBC.de:8080/x",
      "///x",
  };
  for (const char* raw : same) {
    Result<URL> u = parseURL(raw);
    ASSERT_TRUE(u.ok()) << raw;
    EXPECT_EQ(urlString(u.value), raw);
  }

  // Texts that come back in another form. Where a byte has to be escaped, the escapes already
  // written must stay: "/%2Fh\x91/p" decodes to a path starting with "//h", and writing that
  // plainly would read back as an authority. Likewise "a%3Ab" written as "a:b" would read back as
  // the scheme "a". A fragment with a space is escaped afresh, so "!(*)" changes here but not in
  // the table above.
  const struct {
    const char* raw;
    const char* written;
  } changed[] = {
      {"HTTPS://H/A", "https://H/A"},
      {"http://h/a b", "http://h/a%20b"},
      {"http://h/caf\xC3\xA9", "http://h/caf%C3%A9"},
      {"http://u:secret@h/", "http://u:REDACTED@h/"},
      {"http:/%2Fh\x91/p", "http:/%2Fh%91/p"},
      {"http://h/#b c!(*)?", "http://h/#b%20c%21%28%2A%29?"},
      {"a%3Ab\x91/c:d", "a%3Ab%91/c:d"},
  };
  for (const auto& c : changed) {
    Result<URL> u = parseURL(c.raw);
    ASSERT_TRUE(u.ok()) << c.raw;
    EXPECT_EQ(urlString(u.value), c.written);
  }
}

// The password is held only in decoded form, here "p@ss", so the writer has to escape the "@"
// again for the text to parse back to the same password.
TEST(URLString, WithSecretsKeepsThePassword) {
  Result<URL> u = parseURL("http://u:p%40ss@h/x");
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(urlStringWithSecrets(u.value), "http://u:p%40ss@h/x");
}

// Parses the text of a table row. ASSERT cannot be used in a function that returns a value, so a
// failure is recorded with EXPECT and an empty URL lets the remaining rows run.
URL parsedOrEmpty(const char* raw) {
  Result<URL> u = parseURL(raw);
  EXPECT_TRUE(u.ok()) << raw;
  return u.ok() ? u.value : URL{};
}

// RFC 3986's own examples of resolution, normal and abnormal, against its base.
TEST(URLResolve, FollowsTheReferenceExamples) {
  // Merging drops what follows the last "/" of the base path, here "d;p", and appends the
  // reference. So "../g" becomes "/b/c/../g" and then "/b/g", while "../../../g" has one ".." more
  // than there are folders and stops at the root, giving "/g".
  const URL base = parsedOrEmpty("http://a/b/c/d;p?q");
  const struct {
    const char* ref;
    const char* want;
  } cases[] = {
      // Normal examples.
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // Abnormal examples.
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},  // the strict reading
  };
  for (const auto& c : cases) {
    EXPECT_EQ(urlString(resolveReference(base, parsedOrEmpty(c.ref))), c.want) << c.ref;
  }
}

TEST(URLResolve, KeepsTheProgramsOwnForms) {
  const struct {
    const char* name;
    const char* base;
    const char* ref;
    const char* want;  // with its secrets
  } cases[] = {
      {"base fragment is dropped", "http://h/a/b?q#f", "x", "http://h/a/x"},
      {"even by an empty reference", "http://h/a/b?q#f", "", "http://h/a/b?q"},
      {"the reference's fragment is kept", "http://h/a/b?q#f", "#g", "http://h/a/b?q#g"},
      {"an empty query replaces the base's", "http://h/a/b?q", "?", "http://h/a/b?"},
      {"escapes kept as written", "http://h/a/b", "x%ff/%7e?k=%aa", "http://h/a/x%ff/%7e?k=%aa"},
      {"fresh escapes in capitals", "http://h/a/b", "caf\xC3\xA9 x", "http://h/a/caf%C3%A9%20x"},
      {"an escaped slash is no separator", "http://h/a%2Fb/c", "d", "http://h/a%2Fb/d"},
      {"nor in the reference", "http://h/a/b", "c%2F..%2Fd", "http://h/a/c%2F..%2Fd"},
      {"an escaped dot is no dot", "http://h/a/b", "%2E%2E/x", "http://h/a/%2E%2E/x"},
      {"empty path after an authority", "http://h", "x", "http://h/x"},
      {"user information stays", "http://u:p%40w@h:8080/a/b", "../c", "http://u:p%40w@h:8080/c"},
      {"colon past the first segment", "http://h/a/b", "./c:d", "http://h/a/c:d"},
      {"dots of an absolute reference", "HTTP://H/a/./b/../c", "HTTP://H/a/./b/../c",
       "http://H/a/c"},
      {"dots after an authority", "http://h/a", "//o/./x/..", "http://o/"},
      {"opaque base", "g:h/i", "j", "g:h/j"},
      {"rooted reference on an opaque base", "g:h", "/j?k", "g:/j?k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    URL resolved = resolveReference(parsedOrEmpty(c.base), parsedOrEmpty(c.ref));
    // Written with its secrets, since the redacted form would hide whether the password came
    // through resolving intact.
    EXPECT_EQ(urlStringWithSecrets(resolved), c.want);
    // The parts agree with what the written form reads back as.
    URL reread = parsedOrEmpty(c.want);
    // Text alone is not enough: the decoded and raw forms are separate fields, so a resolved URL
    // could be written correctly from the raw path while its decoded one still held the base's.
    EXPECT_EQ(resolved.Path, reread.Path);
    EXPECT_EQ(resolved.Opaque, reread.Opaque);
    EXPECT_EQ(resolved.Host, reread.Host);
    EXPECT_EQ(resolved.Password, reread.Password);
    EXPECT_EQ(resolved.HasQuery, reread.HasQuery);
    EXPECT_EQ(resolved.HasFragment, reread.HasFragment);
    EXPECT_EQ(resolved.Fragment, reread.Fragment);
  }
}

TEST(Query, ParsesPiecesByTheRules) {
  const struct {
    const char* name;
    const char* raw;
    Query want;
  } cases[] = {
      {"pairs", "a=1&b=2", {{"a", {"1"}}, {"b", {"2"}}}},
      {"first of several", "url=&url=x", {{"url", {"", "x"}}}},
      {"plus is space, escapes decoded", "k=a+b%2Bc%26", {{"k", {"a b+c&"}}}},
      {"no equals gives empty value", "flag&k=v=w", {{"flag", {""}}, {"k", {"v=w"}}}},
      {"empty pieces skipped", "&&a=1&", {{"a", {"1"}}}},
      {"semicolon skips the piece", "url=a;b&c=1", {{"c", {"1"}}}},
      {"bad escape skips the piece", "url=50%&c=%zz&d=1", {{"d", {"1"}}}},
      {"keys are case-sensitive", "Token=a&token=b", {{"Token", {"a"}}, {"token", {"b"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole maps are compared, so a skipped piece must leave no key behind. In "url=a;b&c=1" the
    // piece with ";" goes entirely, giving neither a cut value "a" nor an empty "url".
    EXPECT_EQ(parseQuery(c.raw), c.want);
  }
}

// Keys are escaped as values are: "k&=" becomes "k%26%3D", or its "&" would start a new pair. The
// "é" is two bytes in UTF-8 and so gives two escapes.
TEST(Query, EncodesSortedAndEscaped) {
  Query q{{"b", {"1"}}, {"a", {"x y", "~-_."}}, {"k&=", {"/?é"}}};
  EXPECT_EQ(encodeQuery(q), "a=x+y&a=~-_.&b=1&k%26%3D=%2F%3F%C3%A9");
  EXPECT_EQ(encodeQuery({}), "");
}

TEST(Query, FirstValueCountsEvenWhenEmpty) {
  Query q = parseQuery("url=&url=x");
  // ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(firstValue(q, "url"), nullptr);
  EXPECT_EQ(*firstValue(q, "url"), "");
  // Absence is told by nullptr, distinct from the pointer to an empty string above.
  EXPECT_EQ(firstValue(q, "slicer"), nullptr);
}

// Both forms side by side: they agree on every host a request can have, and
// differ on the texts below the line, which libcurl refuses as a host.
TEST(HostPort, SplitsAuthoritiesAndListEntries) {
  // The expected halves of both forms for one text. For "::1" the authority form cuts at the last
  // ":", leaving ":" and "1", while the list form sees two colons without brackets and keeps it
  // whole. For "[::1]x" the list form ends the host at "]" and drops the "x".
  struct Case {
    const char* text;
    const char *authorityHost, *authorityPort;
    const char *entryHost, *entryPort;
  } cases[] = {
      {"example.com", "example.com", "", "example.com", ""},
      {"example.com:8080", "example.com", "8080", "example.com", "8080"},
      {"h:", "h", "", "h", ""},
      {"[::1]", "[::1]", "", "[::1]", ""},
      {"[::1]:631", "[::1]", "631", "[::1]", "631"},
      {"", "", "", "", ""},
      // ----
      {"::1", ":", "1", "::1", ""},  // a bare IPv6 literal has no port
      {"a:b:80", "a:b", "80", "a:b:80", ""},
      {"[::1]x", "[::1]x", "", "[::1]", ""},
      {"[::1", "[:", "1", "[::1", ""},
  };
  for (const auto& c : cases) {
    // An empty port does not say whether a ":" was there: "h:" and "h" split alike.
    HostPort a = splitHostPort(c.text, HostPortForm::Authority);
    EXPECT_EQ(a.Host, c.authorityHost) << c.text;
    EXPECT_EQ(a.Port, c.authorityPort) << c.text;
    HostPort e = splitHostPort(c.text, HostPortForm::ListEntry);
    EXPECT_EQ(e.Host, c.entryHost) << c.text;
    EXPECT_EQ(e.Port, c.entryPort) << c.text;
  }
}

}  // namespace
