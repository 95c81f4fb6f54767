// With a libcurl that reads OpenSSL's configuration when it starts (the system's
// libcurl), or one without OpenSSL, there is nothing left to read.
#include "tls_config.h"

void readTlsConfigOnce() {}
