#include "text.h"

#include <gtest/gtest.h>

TEST(Text, TrimSpaceRemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\u0085\u00a0x\u2000\u200a\u2028\u2029\u202f\u205f\u3000\u1680", "x"},
      {"  a b  ", "a b"},
      {"\u200bx\ufeff", "\u200bx\ufeff"},  // zero-width space and BOM are not White_Space
      {"\xff ", "\xff"},                   // an invalid byte is kept
  };
  for (const auto& c : cases) EXPECT_EQ(trimSpace(c.in), c.want) << c.in;
}

// Each trim takes only its own bytes, and only where it trims: a field's blanks
// are no line end, a line's CR is no blank, and neither is Unicode's white space.
TEST(Text, TrimBlanksAndLineEnds) {
  struct Case {
    std::string in, blanks, lineEnd;
  } cases[] = {
      {"", "", ""},
      {" \ta b\t ", "a b", " \ta b\t "},
      {" ", "", " "},
      {"HTTP/1.1 200 OK\r\n", "HTTP/1.1 200 OK\r\n", "HTTP/1.1 200 OK"},
      {"x\n\r\n\r", "x\n\r\n\r", "x"},    // any number, in any order
      {"OK \r\n", "OK \r\n", "OK "},      // a blank before the line end stays
      {"a\rb\nc", "a\rb\nc", "a\rb\nc"},  // inside the line, nothing
      {"\r\nx", "\r\nx", "\r\nx"},        // nor at its start
      {"\r\n", "\r\n", ""},
      {"\u00a0x\u3000", "\u00a0x\u3000", "\u00a0x\u3000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimBlanks(c.in), c.blanks) << c.in;
    EXPECT_EQ(trimLineEnd(c.in), c.lineEnd) << c.in;
  }
}

TEST(Text, SimpleCaseMappingPerCharacter) {
  EXPECT_EQ(toLower("BambuStudio"), "bambustudio");
  EXPECT_EQ(toLower("\u00c9COLE"), "\u00e9cole");
  EXPECT_EQ(toLower("\u0130"), "i");           // simple mapping of capital dotted I
  EXPECT_EQ(toUpper("\u01c6ab"), "\u01c4AB");  // one character stays one character
  EXPECT_EQ(toUpper("my.slicer-x"), "MY.SLICER-X");
  EXPECT_EQ(toUpper("stra\u00dfe"), "STRA\u00dfE");  // no simple upper case for sharp s
  EXPECT_EQ(toLower("A\xffZ"), "a\xffz");
}

// Protocol names: ASCII letters only, so no byte of a multi-byte character
// (nor an invalid byte) is ever changed or matched across cases.
TEST(Text, AsciiCaseOnly) {
  struct Case {
    std::string a, b, lowerA;
    bool equal;
  } cases[] = {
      {"Content-Length", "content-length", "content-length", true},
      {"GZIP", "gzip", "gzip", true},
      {"\u00c9a", "\u00e9a", "\u00c9a", false},  // not ASCII: stays, no match
      {"\u212a", "k", "\u212a", false},          // Kelvin sign is not K here
      {"A\xffZ", "a\xffz", "a\xffz", true},
      {"ab", "abc", "ab", false},
      {"", "", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asciiLower(c.a), c.lowerA) << c.a;
    EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(equalsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}

TEST(Text, RepairUTF8ReplacesEachBadByte) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"ok \u00e9", "ok \u00e9"},
      {"a\xffz", "a\ufffdz"},
      {"\xe2\x82", "\ufffd\ufffd"},            // truncated sequence
      {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},  // surrogate
      {"\xc0\xaf", "\ufffd\ufffd"},            // overlong
      {"\ufffd", "\ufffd"},
  };
  for (const auto& c : cases) EXPECT_EQ(repairUTF8(c.in), c.want);
  // The one-step form reads a whole valid sequence, or one bad byte.
  std::string out;
  EXPECT_EQ(appendRepairedRune(out, "\u00e9x", 0), 2u);
  EXPECT_EQ(appendRepairedRune(out, "\xe2\x82", 0), 1u);
  EXPECT_EQ(out, "\u00e9\ufffd");
}

TEST(Text, FormatList) {
  EXPECT_EQ(formatList({}), "[]");
  EXPECT_EQ(formatList({"a", "b c"}), "[a b c]");
}
