// With a libcurl that starts OpenSSL and reads its configuration when it starts
// (the system's libcurl), or one without OpenSSL, there is nothing left to do.
#include "tls_config.h"

void startTlsOnce() {}
