// The static libcurl built with the program leaves OpenSSL's configuration
// unread at start-up, so that a plain-http link never pays for it; this reads
// it the way OpenSSL's own start-up would, before the first TLS connection.
// The ssl_conf module's system_default section then applies to every TLS
// context made afterwards.
#include <openssl/conf.h>
#include <openssl/err.h>

#include "tls_config.h"

void readTlsConfigOnce() {
  static const bool done = [] {
    OPENSSL_load_builtin_modules();
    CONF_modules_load_file(nullptr, nullptr,
                           CONF_MFLAGS_DEFAULT_SECTION | CONF_MFLAGS_IGNORE_MISSING_FILE |
                               CONF_MFLAGS_IGNORE_RETURN_CODES);
    // A file that does not parse leaves errors behind, which must never show
    // up in the message of a later, unrelated failure.
    ERR_clear_error();
    return true;
  }();
  (void)done;
}
