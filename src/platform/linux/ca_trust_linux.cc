// The system's trust off macOS: the folder and the bundle that libcurl was built
// with. The folder is used only when it holds subject-hash links, since OpenSSL
// finds nothing in a folder without them. The bundle is named, though it is
// libcurl's default, so that a download can check it before OpenSSL reads it.
#include <curl/curl.h>

#include "ca_trust.h"

// Looked up once a process: a listener's every https link goes by the same.
CATrust systemCATrust() {
  static const CATrust trust = [] {
    CATrust found;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (!info || info->age < CURLVERSION_SEVENTH) return found;
    if (info->cainfo) found.bundle = info->cainfo;
    if (info->capath && hasHashLinks(info->capath)) found.dir = info->capath;
    return found;
  }();
  return trust;
}
