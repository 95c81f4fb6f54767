// OpenSSL's configuration (openssl.cnf, or the file in OPENSSL_CONF), read once,
// before the first TLS connection of the process, so that a run that makes none
// never reads it and one that does still honours it (MinProtocol and the like).
// One definition per libcurl build; it never fails: a missing or broken file
// leaves OpenSSL's defaults, as when libcurl reads it itself.
#pragma once

void readTlsConfigOnce();
