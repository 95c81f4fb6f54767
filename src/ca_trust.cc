#include "ca_trust.h"

#include <dirent.h>
#include <sys/stat.h>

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

bool hashLinksAreRegularFiles(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be listed cannot be vouched for: OpenSSL needs no
  // listing, it opens entries by name.
  if (!d) return false;
  bool regular = true;
  while (dirent* e = readdir(d)) {
    if (!isHashLinkName(e->d_name)) continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, 0) == 0 && !S_ISREG(st.st_mode)) {
      regular = false;
      break;
    }
  }
  closedir(d);
  return regular;
}

bool readsWithoutBlocking(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}
