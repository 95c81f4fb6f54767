// The system's libcurl on OpenSSL starts OpenSSL, and reads its configuration,
// when libcurl starts, on every link, plain http too. Before that, the file it
// would read is checked, and when it is not a regular file OpenSSL is started
// without reading any, which makes libcurl's later request to read it a no-op
// (OpenSSL reads its configuration at most once a process), so the link goes
// on with OpenSSL's defaults, as for a missing file. There is nothing left to
// do before the first TLS connection.
#include <openssl/conf.h>
#include <openssl/crypto.h>

#include "ca_trust.h"
#include "tls_config.h"

void beforeLibcurlStarts() {
  // OPENSSL_CONF's file, else the one in OpenSSL's folder: the one libcurl's
  // start would read. Only looked at with stat(), nothing is opened.
  char* file = CONF_get1_default_config_file();
  if (file && !readsWithoutBlocking(file))
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  OPENSSL_free(file);
}

void startTlsOnce() {}
