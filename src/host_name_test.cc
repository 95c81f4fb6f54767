// The ASCII form of host names in other scripts. The expected forms are what
// Debian's idn2 2.3.3 (UTS #46 non-transitional) gives for the same names;
// where this conversion departs from it, the case says why.
#include "host_name.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

const std::optional<std::string> kRefused = std::nullopt;

std::string repeated(char c, size_t n) {
  return std::string(n, c);
}

}  // namespace

TEST(HostName, OtherScriptsTakeTheirASCIIForm) {
  struct Case {
    std::string name, ascii;
  } cases[] = {
      {"exampl\u00e9.test", "xn--exampl-gva.test"},
      {"b\u00fccher.example", "xn--bcher-kva.example"},
      {"caf\u00e9.test", "xn--caf-dma.test"},
      // Non-transitional: the sharp s and the final sigma are kept, not mapped
      // to "ss" and "σ" (transitional processing gives strasse.test and
      // xn--nxasmq6b.test).
      {"stra\u00dfe.test", "xn--strae-oqa.test"},
      {"\u03b2\u03cc\u03bb\u03bf\u03c2.test", "xn--nxasmm1c.test"},
      {"\u03a3\u0391\u03a3.test", "xn--mxa9ab.test"},  // a capital sigma is σ
      {"\u1e9e.test", "ss.test"},                      // the capital sharp s is mapped
      {"\u043f\u0440\u0438\u043c\u0435\u0440."
       "\u0438\u0441\u043f\u044b\u0442\u0430\u043d\u0438\u0435",
       "xn--e1afmkfd.xn--80akhbyknj4f"},
      // The ideographic, fullwidth and halfwidth full stops separate labels.
      {"\u4f8b\u3048\u3002\u30c6\u30b9\u30c8", "xn--r8jz45g.xn--zckzah"},
      {"\u00fc\uff0etest", "xn--tda.test"},
      {"\u00fc\uff61test", "xn--tda.test"},
      {"\uff25\uff38\uff21\uff2d\uff30\uff2c\uff25\uff0e\uff54\uff45\uff53\uff54", "example.test"},
      // Upper case in any script is folded, the ASCII labels of the name with it.
      {"B\u00dcCHER.Example.COM", "xn--bcher-kva.example.com"},
      {"\u01c5.test", "xn--d-toa.test"},
      {"\ufb03.test", "ffi.test"},
      {"\u2460.\u00fc", "1.xn--tda"},
      // A zero width joiner after a virama is kept.
      {"\u0915\u094d\u200d\u0937.test", "xn--11b2ezcw70k.test"},
      {"\u0645\u062b\u0627\u0644.test", "xn--mgbh0fb.test"},
      {"\u05e2\u05d1\u05e8\u05d9\u05ea.test", "xn--5dbqzzl.test"},
      // A soft hyphen and a zero width space are mapped to nothing.
      {"soft\u00adhyphen.z\u200bwsp.\u00fc", "softhyphen.zwsp.xn--tda"},
      {"\u00fc.test.", "xn--tda.test."},
      // An "xn--" label that is valid Punycode of a valid label is kept.
      {"xn--BCHER-kva.\u00fc.test", "xn--bcher-kva.xn--tda.test"},
      {"xn--0ca.\u00fc.test", "xn--0ca.xn--tda.test"},
      {"a_\u00fc.test", "xn--a_-yka.test"},
      // idn2 refuses symbols (IDNA2008 disallows them); UTS #46 holds them
      // valid, and the form is RFC 3492's.
      {"i\u2764.test", "xn--i-7iq.test"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asciiHostName(c.name), std::optional<std::string>(c.ascii)) << c.name;
  }
}

TEST(HostName, LabelsThatCannotBeConvertedAreRefused) {
  const std::string cases[] = {
      "exampl\xff.test",           // not UTF-8 (a link's %FF)
      "\u0301abc.test",            // a leading combining mark
      "a\u0378.test",              // an unassigned code point
      "xn--ab-.b\u00fccher.test",  // decodes to ASCII only
      "xn--zz.\u00fc.test",        // no valid Punycode
      "xn--.\u00fc.test",
      "xn--wca.\u00fc.test",  // Punycode of "Ü", which mapping would change
      "ab--c.\u00fc.test",    // "--" in the third and fourth place
      "-\u00fc.test",
      "\u00fc-.test",
      "ab\u200cc.test",                        // a zero width non-joiner without its context
      "\u00fc\u200d.test",                     // a zero width joiner without a virama
      "a\u200ex.\u00fc",                       // a bidi control
      "a\u2063b.\u00fc",                       // a default ignorable that UTS #46 disallows
      "a\u0085b.\u00fc",                       // a control
      "a\ue000b.\u00fc",                       // private use
      "a\u2028b.\u00fc",                       // a line separator
      "\u00fc!.test",                          // ASCII that no host name holds
      "\u3000\u00fc.test",                     // a space, once mapped
      "a\u1680b.\u00fc",                       // a space that mapping keeps
      "x\u2488y.\u00fc",                       // a full stop, once mapped
      "\u00fc\ufffd.test",                     // the replacement character
      "a\u0645\u062b\u0627\u0644.test",        // a left-to-right label with a right-to-left letter
      "\u0661\u0645\u062b\u0627\u0644.test",   // a right-to-left label beginning with a digit
      "\u0645\u062b\u0627\u0644\u0661a.test",  // ... and holding a Latin letter
      "a.\u0661\u0662\u0663",                  // Arabic digits alone
      // Empty labels, which idn2 lets pass, and a label that maps to nothing.
      "\u00fc..test",
      ".\u00fc",
      "\u00ad.\u00fc",
  };
  for (const std::string& name : cases) EXPECT_EQ(asciiHostName(name), kRefused) << name;
}

// Both limits count the ASCII form; one trailing dot is no part of the name.
TEST(HostName, LengthLimitsInASCIIForm) {
  const std::string longest = "\u00fc" + repeated('a', 55);
  ASSERT_EQ(asciiHostName(longest + ".test"), "xn--" + repeated('a', 55) + "-oxf.test");
  EXPECT_EQ(asciiHostName(longest + "a.test"), kRefused);

  const std::string labels = repeated('a', 63) + "." + repeated('a', 63) + "." + repeated('a', 63);
  const std::string name253 = labels + "." + repeated('b', 53) + ".\u00fc";
  ASSERT_EQ(asciiHostName(name253)->size(), 253u);
  EXPECT_EQ(asciiHostName(name253 + ".")->size(), 254u);
  EXPECT_EQ(asciiHostName(labels + "." + repeated('b', 54) + ".\u00fc"), kRefused);
}

// A host that is ASCII already reaches the client byte for byte, as it always
// has, whatever its case or form.
TEST(HostName, ASCIIHostsPassUnchanged) {
  for (const char* host : {"Example.COM", "127.0.0.1", "[::1]", "[fe80::1%25eth0]", "xn--ab-.test",
                           "under_score.test", "a..b", ""}) {
    EXPECT_EQ(asciiHostName(host), std::optional<std::string>(host)) << host;
  }
}

TEST(HostName, URLCarriesTheASCIIHostWithItsPort) {
  struct Case {
    std::string url, sent;
  } cases[] = {
      {"http://exampl%C3%A9.test/p.stl", "http://xn--exampl-gva.test/p.stl"},
      {"https://u:pw@B%C3%BCcher.test:8443/a%20b?token=t#f",
       "https://u:pw@xn--bcher-kva.test:8443/a%20b?token=t#f"},
      {"http://exampl\xc3\xa9.test:/p", "http://xn--exampl-gva.test:/p"},
      {"http://EXAMPLE.test:80/p", "http://EXAMPLE.test:80/p"},
      {"http://[::1]:8080/p", "http://[::1]:8080/p"},
  };
  for (const auto& c : cases) {
    Result<URL> u = parseURL(c.url);
    ASSERT_TRUE(u.ok()) << c.url;
    std::optional<URL> sent = withASCIIHost(u.value);
    ASSERT_TRUE(sent) << c.url;
    EXPECT_EQ(urlStringWithSecrets(*sent), c.sent) << c.url;
  }
  Result<URL> bad = parseURL("http://exampl%FF.test/p.stl");
  ASSERT_TRUE(bad.ok());
  EXPECT_FALSE(withASCIIHost(bad.value));
}

// RFC 3492's own samples (7.1), both ways.
TEST(Punycode, RFC3492Samples) {
  struct Case {
    std::u32string text;
    std::string encoded;
  } cases[] = {
      {U"\u0644\u064a\u0647\u0645\u0627\u0628\u062a\u0643\u0644\u0645\u0648\u0634\u0639\u0631"
       U"\u0628\u064a\u061f",
       "egbpdaj6bu4bxfgehfvwxn"},
      {U"\u4ed6\u4eec\u4e3a\u4ec0\u4e48\u4e0d\u8bf4\u4e2d\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
      {U"3\u5e74B\u7d44\u91d1\u516b\u5148\u751f", "3B-ww4c5e180e575a65lsy2b"},
      {U"\u30d1\u30d5\u30a3\u30fcde\u30eb\u30f3\u30d0", "de-jg4avhby1noc0d"},
      {U"-> $1.00 <-", "-> $1.00 <--"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(punycodeEncode(c.text), c.encoded) << c.encoded;
    EXPECT_EQ(punycodeDecode(c.encoded), c.text) << c.encoded;
  }
}

TEST(Punycode, OverflowAndBadInputGiveNothing) {
  // 4000 basic code points ahead of U+10FFFF: the first delta passes 2^32.
  std::u32string wide(4000, U'a');
  wide += U'\U0010FFFF';
  EXPECT_EQ(punycodeEncode(wide), std::nullopt);
  for (const char* encoded : {
           "9999999999a",   // the weight passes 2^32
           "kva!",          // no digit
           "a-99",          // cut off inside a number
           "\xc3\xbc-tda",  // a basic part that is not ASCII
           "en32g",         // U+110000, past the last code point
       }) {
    EXPECT_EQ(punycodeDecode(encoded), std::nullopt) << encoded;
  }
}
