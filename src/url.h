// The link syntax of the program: URL parsing by the generic syntax, query
// parsing and encoding, and the standard text form (redaction is redact.h's).
// Written here rather than taken from a URL library so that what is accepted and
// what is logged follow the program's own rules, not WHATWG or RFC normalisation.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

struct URL {
  std::string Scheme;         // lower-cased; empty when the text has none
  std::string Opaque;         // the rest after "scheme:" when it does not begin with "/"
  bool HasAuthority = false;  // the rest began with "//" (even an empty authority)
  bool HasUser = false;       // user information before the last "@" of the authority
  std::string Username;       // decoded
  bool HasPassword = false;
  std::string Password;   // decoded
  std::string Host;       // with its port, decoded
  std::string RawHost;    // the host as written, which the text form gives back
  std::string Path;       // percent-decoded
  std::string RawPath;    // the path as written, kept when it re-encodes the same
  bool HasQuery = false;  // a "?" was present
  std::string RawQuery;   // still encoded
  bool HasFragment = false;
  std::string Fragment;     // decoded
  std::string RawFragment;  // as written
};

// A "host[:port]" text cut in two: the host keeps the brackets of an IPv6
// literal, and the port is "" when none is named.
struct HostPort {
  std::string_view Host;
  std::string_view Port;
};
// The two texts that are cut this way are read by different rules. They differ
// only on texts with a second ":" outside brackets ("::1", "a:b:80"): a parsed
// URL may hold such a host, but libcurl refuses it as malformed, so no request
// is ever made, or sent to a proxy or past one, by the difference.
enum class HostPortForm {
  // The host of a parsed URL: the port follows the last ":" unless a "]"
  // comes after it.
  Authority,
  // A hand-written NO_PROXY entry: a bracketed host ends at its first "]" and a
  // port follows only a ":" right after it; without brackets, a text with more
  // than one ":" is a bare IPv6 literal and has no port.
  ListEntry,
};
HostPort splitHostPort(std::string_view text, HostPortForm form);

// Parses raw; a failure reads `parse "<redactURL(raw)>": <reason>`.
Result<URL> parseURL(std::string_view raw);

// The URL that the reference ref leads to from base, by RFC 3986's reference
// resolution. Paths are merged and cleaned of "." and ".." segments in the form
// urlString writes them, so an escape is kept as written ("%2F" never splits a
// segment, "%2E" is never a dot). The fragment is ref's: base's never carries.
URL resolveReference(const URL& base, const URL& ref);

// The standard text form; a password is written as "REDACTED".
std::string urlString(const URL& u);

// The same form with the real password, for handing the URL to the HTTP client.
// Never log it.
std::string urlStringWithSecrets(const URL& u);

// Query values by key, keys in ascending byte order, values in their order.
using Query = std::map<std::string, std::vector<std::string>>;

// Cuts at "&", skips empty pieces, pieces holding ";" and pieces with a bad
// escape; "+" is a space.
Query parseQuery(std::string_view rawQuery);

// Keys in ascending byte order, "key=value" pairs joined by "&", escaped with
// "+" for a space and "%XX" for every byte outside A-Z a-z 0-9 - _ . ~.
std::string encodeQuery(const Query& q);

// The first value of key, or nullptr when the key is absent.
const std::string* firstValue(const Query& q, const std::string& key);
