// The static libcurl built with the program would start OpenSSL when it
// starts, which on a plain-http link was most of its memory and much of its
// time: OpenSSL loads thousands of error texts and its tables of algorithms
// into the heap, and touches code and tables all over the executable. So
// libcurl is built calling corvalith_openssl_init_ssl in place of
// OPENSSL_init_ssl (see cmake/libraries.cmake), which keeps the call for the
// first TLS connection. Any other caller of OPENSSL_init_ssl (OpenSSL's own
// functions among them) reaches OpenSSL directly, and OpenSSL starts at most
// once whoever calls first.
//
// The configuration is read here too, the way OpenSSL's own start-up would:
// the ssl_conf module's system_default section then applies to every TLS
// context made afterwards. The file is checked first, and OpenSSL is started
// without reading any, so that a file that could block is read by no one.
#include <openssl/conf.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>

#include "ca_trust.h"
#include "tls_config.h"

namespace {

std::atomic<bool> started{false};
std::atomic<uint64_t> deferredOptions{0};

}  // namespace

extern "C" int corvalith_openssl_init_ssl(uint64_t options, const OPENSSL_INIT_SETTINGS* settings) {
  if (started.load()) return OPENSSL_init_ssl(options, settings);
  deferredOptions.fetch_or(options);
  return 1;
}

// This libcurl leaves the configuration to startTlsOnce.
void beforeLibcurlStarts() {}

void startTlsOnce() {
  static const bool done = [] {
    // Less OpenSSL's built-in engines, a twentieth of an https link's work:
    // the program never names one, and OpenSSL loads them itself whenever an
    // engine is asked for by name (ENGINE_by_id, which both libcurl's engine
    // option and an engines section of the configuration go through). Loaded
    // but not named, an engine takes the place of no algorithm. Never with the
    // configuration, nor later through OpenSSL's own calls: it is read below.
    uint64_t options = deferredOptions.load();
    options &= ~uint64_t{OPENSSL_INIT_ENGINE_ALL_BUILTIN | OPENSSL_INIT_LOAD_CONFIG};
    OPENSSL_init_ssl(options | OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    started.store(true);
    // The file OpenSSL's own start-up would read: OPENSSL_CONF's, else the
    // one in OpenSSL's folder; an empty OPENSSL_CONF, there too, names none.
    char* file = CONF_get1_default_config_file();
    if (file && *file && readsWithoutBlocking(file)) {
      OPENSSL_load_builtin_modules();
      CONF_modules_load_file(file, nullptr,
                             CONF_MFLAGS_DEFAULT_SECTION | CONF_MFLAGS_IGNORE_MISSING_FILE |
                                 CONF_MFLAGS_IGNORE_RETURN_CODES);
    }
    OPENSSL_free(file);
    // A file that does not parse leaves errors behind, which must never show
    // up in the message of a later, unrelated failure.
    ERR_clear_error();
    return true;
  }();
  (void)done;
}
