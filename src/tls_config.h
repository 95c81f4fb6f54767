// OpenSSL made ready for TLS once, before the first TLS connection of the
// process (a direct https link, an http-to-https redirect or an https proxy),
// so that a run that makes none never pays for it: OpenSSL's start-up (its
// error texts, its tables of algorithms) and its configuration (openssl.cnf, or
// the file in OPENSSL_CONF, with MinProtocol and the like). One definition per
// libcurl build; it never fails: a missing or broken file leaves OpenSSL's
// defaults, as when libcurl reads it itself.
#pragma once

void startTlsOnce();
