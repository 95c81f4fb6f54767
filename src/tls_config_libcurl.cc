// With a libcurl on a TLS library other than OpenSSL (macOS's), there is
// nothing to do: OpenSSL's configuration plays no part.
#include "tls_config.h"

void beforeLibcurlStarts() {}

void startTlsOnce() {}
