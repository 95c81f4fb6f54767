// Redaction: every URL that reaches a log line or an error text, and every
// message of the HTTP client, passes through here first. Any password, a `token`
// query value (that key exactly) and the values of the signed-link credential
// keys (`X-Amz-Signature`, `X-Amz-Credential`, `X-Amz-Security-Token`,
// `X-Goog-Signature`, `X-Goog-Credential`, `Signature`, `sig`, `access_token`,
// in any ASCII case) read "REDACTED"; nothing here fails or logs.
#pragma once

#include <string>
#include <string_view>

#include "errors.h"
#include "url.h"

// The URL fit for the log: credential values and any password read "REDACTED",
// each credential key's values as one; a query with none is written as it stood.
std::string redactURL(const URL& u);

// The same for a text as parsed; a text that did not parse gives "REDACTED".
std::string redactURL(const Result<URL>& parsed);
std::string redactURL(std::string_view raw);

// The received link as the log may show it: redactURL's form, with the links
// in its `url` parameter redacted too.
std::string redactReceivedURL(const std::string& raw);

// A proxy text as a message may quote it: redactURL's form, with the user
// information read up to the last "@" of the text, since a proxy's may hold
// "/", "?" and "#" unencoded (where a URL's ends at the first of them). A text
// with an "@" but no "scheme://" before it, or one that does not parse, gives
// "REDACTED".
std::string redactProxy(std::string_view proxy);

// A message of the HTTP client with the secrets it was handed hidden: libcurl
// quotes the proxy and the URL it was given in some of its messages, and either
// may carry a password; the URL may carry a signed link's credentials too. The
// proxy text, wherever it stands, is written as redactProxy gives it.
std::string withoutSecrets(std::string message, std::string_view proxy, const URL& u);
