/*
 * Handles paths as plain text and wraps the few file calls that need retries or checks. joinPath
 * and dirName finish in cleanPath, so their results are normalised without touching the disk.
 * Writing and folder creation report failures through fsError, with operation, path and system
 * reason, while readRegularFile gives nothing and no reason.
 */
#include "file_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "unique_fd.h"

// Works on the text alone, so ".." cancels the element before it even if that is a symbolic link.
// "a/../../b" gives "../b": the first ".." removes "a", the second has nothing to remove and is
// kept. Under a root it is dropped, so "/../b" gives "/b".
std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

std::string joinPath(std::string_view a, std::string_view b) {
  // Joining with an empty a would turn "b" into the rooted "/b".
  if (a.empty()) return cleanPath(b);
  if (b.empty()) return cleanPath(a);
  std::string joined(a);
  joined += '/';
  joined += b;
  return cleanPath(joined);
}

std::string joinPath(std::string_view a, std::string_view b, std::string_view c) {
  return joinPath(joinPath(a, b), c);
}

std::string dirName(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The slash stays in so that "/a" gives "/"; without it the empty rest would clean to ".".
  return cleanPath(path.substr(0, slash + 1));
}

// The result is a view into path's own characters, so it must not outlive them. Trailing slashes
// are ignored: "/a/b//" gives "b".
std::string_view baseName(std::string_view path) {
  if (path.empty()) return ".";
  size_t end = path.find_last_not_of('/');
  if (end == std::string_view::npos) return "/";
  path = path.substr(0, end + 1);
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Error fsError(std::string_view op, std::string_view path, int errnum) {
  std::string message(op);
  message += ' ';
  message += path;
  message += ": ";
  message += std::strerror(errnum);
  return makeError(std::move(message));
}

// A write may take only part of the data, so the loop goes on with the rest. On failure, what was
// already written stays in the file.
Status writeAll(int fd, std::string_view data, std::string_view path) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fsError("write", path, errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

Status mkdirAll(const std::string& path, unsigned mode) {
  // c_str() would end at the NUL and a different, shorter path would be made.
  if (containsNul(path)) return fsError("mkdir", path, EINVAL);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return fsError("mkdir", path, ENOTDIR);
  }
  // No folder on the way could make a name the system refuses usable, so none is made.
  if (errno == ENAMETOOLONG) return fsError("mkdir", path, ENAMETOOLONG);
  // From the root down, each element once: one copy of the path, ended in
  // place after each element (it holds no NUL of its own), so the work grows
  // with the path's length alone.
  std::string prefix = path;
  size_t i = 0;
  for (;;) {
    while (i < path.size() && path[i] == '/') ++i;
    // Ends paths with trailing slashes. The i > 0 test sends an empty path on to mkdir, which
    // fails, instead of reporting success.
    if (i == path.size() && i > 0) return std::nullopt;
    size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    prefix[end] = '\0';
    if (mkdir(prefix.c_str(), mode) != 0) {
      // Kept because the stat below may overwrite errno.
      int saved = errno;
      // An existing folder, or one another process made meanwhile, will do;
      // nothing else will.
      if (stat(prefix.c_str(), &st) != 0) return fsError("mkdir", path.substr(0, end), saved);
      if (!S_ISDIR(st.st_mode)) return fsError("mkdir", path.substr(0, end), ENOTDIR);
    }
    if (end == path.size()) return std::nullopt;
    prefix[end] = '/';
    i = end;
  }
}

bool containsNul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

std::optional<std::string> readRegularFile(const std::string& path, size_t limit) {
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer. The type is then checked on
  // the open descriptor, so a path swapped in between cannot matter.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string content;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    // The size is checked as read: the file may grow after fstat.
    if (static_cast<size_t>(n) > limit - content.size()) return std::nullopt;
    // Content never outgrows limit, so the subtraction above cannot wrap; exactly limit bytes are
    // still accepted.
    content.append(buf, static_cast<size_t>(n));
  }
  return content;
}
