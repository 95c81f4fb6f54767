// Link parser and redaction: redactURL never fails and never lets a token or a
// password through, and the standard text form parses back to the same URL.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "redact.h"
#include "url.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  Result<URL> parsed = parseURL(raw);
  std::string redacted = redactURL(raw);
  if (!parsed.ok()) {
    check(redacted == "REDACTED");
    check(parsed.error->message.rfind("parse \"REDACTED\": ", 0) == 0);
    return 0;
  }

  Result<URL> again = parseURL(redacted);
  check(again.ok());
  if (again.value.HasPassword) check(again.value.Password == "REDACTED");
  Query q = parseQuery(again.value.RawQuery);
  if (auto it = q.find("token"); it != q.end()) {
    for (const std::string& v : it->second) check(v == "REDACTED");
  }

  const URL& u = parsed.value;
  Result<URL> round = parseURL(urlStringWithSecrets(u));
  check(round.ok());
  check(round.value.Scheme == u.Scheme);
  check(round.value.Host == u.Host);
  check(round.value.Path == u.Path);
  check(round.value.RawQuery == u.RawQuery);
  check(round.value.Username == u.Username && round.value.Password == u.Password);
  return 0;
}
