// With macOS's libcurl, whose TLS is not OpenSSL, OpenSSL's configuration
// plays no part, and there is nothing to do. A build off macOS without
// OpenSSL's headers uses this too: its libcurl, if it is on OpenSSL, reads the
// configuration unchecked when it starts.
#include "tls_config.h"

void beforeLibcurlStarts() {}

void startTlsOnce() {}
