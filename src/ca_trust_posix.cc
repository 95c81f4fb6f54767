// The system's trust off macOS: the folder and the bundle that libcurl was built
// with. The folder is used only when it holds subject-hash links, since OpenSSL
// finds nothing in a folder without them.
#include <curl/curl.h>

#include "ca_trust.h"

CATrust systemCATrust() {
  CATrust trust;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || info->age < CURLVERSION_SEVENTH || !info->capath) return trust;
  if (hasHashLinks(info->capath)) trust.dir = info->capath;
  return trust;
}
