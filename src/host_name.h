// The ASCII form of a host name in another script, as a request sends it:
// UTS #46 non-transitional processing (its mapping approximated by utf8proc's
// NFKC with case folding), its validity rules as far as they matter for a
// name a request is made to, and Punycode (RFC 3492) for each label that is
// not ASCII. A host that is ASCII already passes byte for byte, so IP
// literals, bracketed IPv6 literals and every name that worked before reach
// the client as they did. Pure functions; a name that cannot be converted
// gives nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url.h"

// The ASCII form of a decoded host name (no port). Nothing for a name that is
// not valid UTF-8 or has a label that cannot be converted: one with a
// disallowed or unassigned character, a leading combining mark, a misplaced
// hyphen or joiner, a right-to-left label against RFC 5893, an "xn--" label
// that is no valid Punycode of a valid label, an empty label, a label longer
// than 63 bytes or a name longer than 253 in ASCII form. U+002E, U+3002,
// U+FF0E and U+FF61 all separate labels; one trailing separator is kept as
// a trailing dot.
std::optional<std::string> asciiHostName(std::string_view host);

// u with its host (and the written host) in ASCII form, the port kept; u
// itself when its host is ASCII already. Nothing when the host cannot be
// converted.
std::optional<URL> withASCIIHost(const URL& u);

// RFC 3492's Punycode of a label's code points (without "xn--"), and back.
// Nothing on an overflow, an invalid digit or a decoded basic or invalid code
// point.
std::optional<std::string> punycodeEncode(std::u32string_view label);
std::optional<std::u32string> punycodeDecode(std::string_view encoded);
