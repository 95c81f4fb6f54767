#include "ca_trust.h"

#include <dirent.h>

bool isHashLinkName(std::string_view name) {
  if (name.size() < 10 || name[8] != '.') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool digit = c >= '0' && c <= '9';
    bool hex = digit || (c >= 'a' && c <= 'f');
    if (i < 8 ? !hex : i > 8 && !digit) return false;
  }
  return true;
}

bool hasHashLinks(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (isHashLinkName(e->d_name)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}
