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

TEST(Text, SimpleCaseMappingPerCharacter) {
  EXPECT_EQ(toLower("BambuStudio"), "bambustudio");
  EXPECT_EQ(toLower("\u00c9COLE"), "\u00e9cole");
  EXPECT_EQ(toLower("\u0130"), "i");           // simple mapping of capital dotted I
  EXPECT_EQ(toUpper("\u01c6ab"), "\u01c4AB");  // one character stays one character
  EXPECT_EQ(toUpper("my.slicer-x"), "MY.SLICER-X");
  EXPECT_EQ(toUpper("stra\u00dfe"), "STRA\u00dfE");  // no simple upper case for sharp s
  EXPECT_EQ(toLower("A\xffZ"), "a\xffz");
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
}

TEST(Text, FormatList) {
  EXPECT_EQ(formatList({}), "[]");
  EXPECT_EQ(formatList({"a", "b c"}), "[a b c]");
}
