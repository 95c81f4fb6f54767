// Redaction: every URL that reaches a log line or an error text, and every
// message of the HTTP client, passes through here first. A `token` query value
// and any password read "REDACTED"; nothing here fails or logs.
#pragma once

#include <string>
#include <string_view>

#include "errors.h"
#include "url.h"

// The URL fit for the log: `token` values and any password read "REDACTED".
std::string redactURL(const URL& u);

// The same for a text as parsed; a text that did not parse gives "REDACTED".
std::string redactURL(const Result<URL>& parsed);
std::string redactURL(std::string_view raw);

// The received link as the log may show it: redactURL's form, with the links
// in its `url` parameter redacted too.
std::string redactReceivedURL(const std::string& raw);

// A message of the HTTP client with the secrets it was handed hidden: libcurl
// quotes the proxy and the URL it was given in some of its messages, and either
// may carry a password.
std::string withoutSecrets(std::string message, std::string_view proxy, const URL& u);
