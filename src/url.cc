#include "url.h"

Result<URL> parseURL(std::string_view) { return failure<URL>(makeError("not yet")); }
std::string urlString(const URL&) { return ""; }
std::string urlStringWithSecrets(const URL&) { return ""; }
Query parseQuery(std::string_view) { return {}; }
std::string encodeQuery(const Query&) { return ""; }
const std::string* firstValue(const Query& q, const std::string& key) {
  auto it = q.find(key);
  return it == q.end() || it->second.empty() ? nullptr : &it->second.front();
}
std::string redactURL(std::string_view) { return "REDACTED"; }
