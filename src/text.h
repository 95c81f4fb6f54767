// Text helpers shared by every unit: Unicode white-space, blank and line-end
// trimming, simple case mapping, ASCII case, UTF-8 repair and the "[a b c]" list
// form. Pure functions; none fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Removes the characters of the Unicode White_Space property from both ends.
std::string trimSpace(std::string_view s);

// Removes spaces and tabs from both ends: the blanks of HTTP fields and of
// environment lists.
std::string_view trimBlanks(std::string_view s);

// Removes the CRs and LFs that end a line, any number of them in any order;
// a blank before them stays. For a line as a protocol or a library hands it
// over: a status line, an error message.
std::string_view trimLineEnd(std::string_view s);

// Unicode simple case mapping, character by character. Bytes that are not valid
// UTF-8 pass through unchanged.
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);

// ASCII case only, byte by byte: A-Z and a-z, every other byte (each byte of
// a multi-byte character too) as it is. For protocol names (schemes, host
// names, header names), which compare without regard to ASCII case alone.
std::string asciiLower(std::string_view s);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Replaces each byte that is not part of a valid UTF-8 sequence by U+FFFD.
std::string repairUTF8(std::string_view s);

// The repair rule for one step, for a caller that repairs only part of a text:
// appends the valid sequence at s[i], or U+FFFD when the byte there starts
// none, and gives the number of bytes read.
size_t appendRepairedRune(std::string& out, std::string_view s, size_t i);

// Decodes one UTF-8 sequence at s[i]. Gives the code point and its length, or
// -1 and length 1 for a byte that does not start a valid sequence.
struct DecodedRune {
  long CodePoint;
  size_t Length;
};
DecodedRune decodeRune(std::string_view s, size_t i);

// Appends the UTF-8 form of a code point.
void appendRune(std::string& out, long codePoint);

// "[a b c]": the items joined by single blanks, unquoted; "[]" when empty.
std::string formatList(const std::vector<std::string>& items);

bool hasPrefix(std::string_view s, std::string_view prefix);
bool hasSuffix(std::string_view s, std::string_view suffix);
