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

// Parses raw; a failure reads `parse "<redactURL(raw)>": <reason>`.
Result<URL> parseURL(std::string_view raw);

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
