// OpenSSL made ready for TLS once, before the first TLS connection of the
// process (a direct https link, an http-to-https redirect or an https proxy),
// so that a run that makes none never pays for it: OpenSSL's start-up (its
// error texts, its tables of algorithms) and its configuration (openssl.cnf, or
// the file in OPENSSL_CONF, with MinProtocol and the like). One definition per
// libcurl build; it never fails: a missing or broken file leaves OpenSSL's
// defaults, as when libcurl reads it itself. So does a configuration file that
// is not a regular file (a FIFO would block its reading beyond every limit, a
// device might never end): it is never read, and OPENSSL_CONF itself stays as
// it is for the programs the program starts.
#pragma once

// Called once, before libcurl starts: a libcurl that reads OpenSSL's
// configuration itself does so then.
void beforeLibcurlStarts();

void startTlsOnce();
