// The system's trusted certificates as a download hands them to libcurl: a
// folder of subject-hash links, through which OpenSSL reads only the
// certificates a chain needs, and the bundle of them all, tried once more when
// a handshake through the folder fails; and which of them may be read without
// anything holding the program. Never widens or narrows the trust itself.
#pragma once

#include <string>
#include <string_view>

struct CATrust {
  std::string dir;     // a folder of subject-hash links; "": none, the bundle alone
  std::string bundle;  // a PEM bundle; "": libcurl's own default trust
};

// The system's trust: the folder libcurl was built with, when it holds
// subject-hash links; on macOS no folder, the system's own trust settings.
// One definition per system: platform/mac/ca_trust_mac.cc or
// platform/linux/ca_trust_linux.cc. A download uses it unless its options name
// a trust of their own, as only tests do.
CATrust systemCATrust();

// Whether name reads like OpenSSL's subject-hash link: eight hexadecimal digits,
// a dot and a number ("9d04f354.0").
bool isHashLinkName(std::string_view name);

// Whether dir holds at least one entry named like a subject-hash link.
bool hasHashLinks(const std::string& dir);

// Whether OpenSSL can go through dir without being held: dir can be listed,
// and every entry named like a subject-hash link is, through its links, a
// regular file, or is nothing stat() reaches, which OpenSSL's own stat() passes
// over unopened. OpenSSL opens and reads such an entry by name whenever a chain
// asks for its subject, so a FIFO there would block it and a device might never
// end, beyond every limit of the download. Nothing is opened to find out.
bool hashLinksAreRegularFiles(const std::string& dir);

// Whether OpenSSL can read the bundle at path without being held: a regular
// file, through its links, or nothing stat() reaches (which fails at once).
bool readsWithoutBlocking(const std::string& path);
