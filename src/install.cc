// What every platform's self-installer shares: its start (the running
// executable and HOME), the temporary-file-then-rename copy of the executable,
// small file writes and replacements, the removals of the uninstaller, the
// running-file check, and the bundle's property list text.
#include "install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "env.h"
#include "exepath.h"
#include "file_paths.h"
#include "fullsync.h"
#include "unique_fd.h"

const std::string_view kInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>CFBundleName</key>\n"
    "\t<string>Corvalith Bridge</string>\n"
    "\t<key>CFBundleDisplayName</key>\n"
    "\t<string>Corvalith Bridge</string>\n"
    "\t<key>CFBundleIdentifier</key>\n"
    "\t<string>org.corvalithbridge.bridge</string>\n"
    "\t<key>CFBundleVersion</key>\n"
    "\t<string>1.0</string>\n"
    "\t<key>CFBundleShortVersionString</key>\n"
    "\t<string>1.0</string>\n"
    "\t<key>CFBundleExecutable</key>\n"
    "\t<string>corvalith-bridge</string>\n"
    "\t<key>CFBundleIconFile</key>\n"
    "\t<string>AppIcon.icns</string>\n"
    "\t<key>CFBundlePackageType</key>\n"
    "\t<string>APPL</string>\n"
    "\t<key>LSMinimumSystemVersion</key>\n"
    "\t<string>" CORVALITH_MACOS_MINIMUM
    "</string>\n"
    "\t<key>LSUIElement</key>\n"
    "\t<true/>\n"
    "\t<key>CFBundleURLTypes</key>\n"
    "\t<array>\n"
    "\t\t<dict>\n"
    "\t\t\t<key>CFBundleURLName</key>\n"
    "\t\t\t<string>Corvalith Bridge Protocol</string>\n"
    "\t\t\t<key>CFBundleURLSchemes</key>\n"
    "\t\t\t<array>\n"
    "\t\t\t\t<string>corvalith</string>\n"
    "\t\t\t</array>\n"
    "\t\t</dict>\n"
    "\t</array>\n"
    "</dict>\n"
    "</plist>\n";

namespace {

// A name beside dst that no other file has: created exclusively with mode 0666,
// so the file-creation mask applies as to any new file.
UniqueFd createTempBeside(const std::string& dst, std::string* tmpPath) {
  const std::string dir = dirName(dst);
  const size_t slash = dst.rfind('/');
  const std::string base = slash == std::string::npos ? dst : dst.substr(slash + 1);
  static unsigned counter = 0;
  for (int attempt = 0;; ++attempt) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%lx-%u", static_cast<long>(getpid()),
                  static_cast<unsigned long>(ts.tv_nsec), counter++);
    *tmpPath = joinPath(dir, "." + base + suffix);
    UniqueFd fd(open(tmpPath->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.valid() || errno != EEXIST || attempt >= 100) return fd;
  }
}

// After the rename, the folder entry itself must reach the disk for the new
// file to survive a power loss; a folder that cannot be flushed changes nothing.
void syncFolder(const std::string& dir) {
  UniqueFd fd(open(dir.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.valid()) fullSync(fd.get());
}

// The temporary copy until it has taken its place: removed when the copy
// fails at any step after it was created.
struct TempFile {
  const std::string& Path;
  bool Kept = false;
  ~TempFile() {
    if (!Kept) unlink(Path.c_str());
  }
};

}  // namespace

Result<InstallStart> startInstall() {
  Result<std::string> exe = resolveExecutable();
  if (!exe.ok()) return wrapError("resolve executable", *exe.error);
  Result<std::string> home = installHome();
  if (!home.ok()) return *home.error;
  return success(InstallStart{exe.value, home.value});
}

Result<std::string> installHome() {
  const std::optional<std::string> home = envValue("HOME");
  if (!home) return wrapError("resolve home dir", makeError("$HOME is not defined"));
  return success(*home);
}

bool samePath(std::string_view a, std::string_view b) {
  return cleanPath(a) == cleanPath(b);
}

Status copyFile(const std::string& src, const std::string& dst, unsigned perm) {
  if (Status err = mkdirAll(dirName(dst), 0755)) return err;
  UniqueFd in(open(src.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return fsError("open", src, errno);
  std::string tmp;
  UniqueFd out = createTempBeside(dst, &tmp);
  if (!out.valid()) return fsError("open", tmp, errno);
  TempFile created{tmp};
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = read(in.get(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fsError("read", src, errno);
    }
    if (n == 0) break;
    if (Status err =
            writeAll(out.get(), std::string_view(buf.data(), static_cast<size_t>(n)), tmp)) {
      return err;
    }
  }
  if (fullSync(out.get()) != 0) return fsError("sync", tmp, errno);
  // Without a mode to set, a replaced file keeps its own, as one rewritten in place would.
  mode_t mode = static_cast<mode_t>(perm);
  struct stat old;
  if (perm == 0 && stat(dst.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
  if (mode != 0 && fchmod(out.get(), mode) != 0) return fsError("chmod", tmp, errno);
  // rename replaces the folder entry, never the old file's contents: a program
  // running from dst keeps its pages, and a symbolic link at dst is replaced.
  if (rename(tmp.c_str(), dst.c_str()) != 0) return fsError("rename", tmp + " " + dst, errno);
  created.Kept = true;
  out.reset();
  in.reset();
  syncFolder(dirName(dst));
  return std::nullopt;
}

Status replaceFile(const std::string& linkedPath, std::string_view data) {
  // A settings file is often a link into a folder of the user's own: the file
  // it names is replaced, and the link stays.
  std::string path = linkedPath;
  if (char* real = realpath(linkedPath.c_str(), nullptr)) {
    path = real;
    free(real);
  }
  std::string tmp;
  UniqueFd out = createTempBeside(path, &tmp);
  if (!out.valid()) return fsError("open", tmp, errno);
  TempFile created{tmp};
  if (Status err = writeAll(out.get(), data, tmp)) return err;
  struct stat old;
  if (stat(path.c_str(), &old) == 0 && fchmod(out.get(), old.st_mode & 07777) != 0) {
    return fsError("chmod", tmp, errno);
  }
  if (fullSync(out.get()) != 0) return fsError("sync", tmp, errno);
  if (rename(tmp.c_str(), path.c_str()) != 0) return fsError("rename", tmp + " " + path, errno);
  created.Kept = true;
  return std::nullopt;
}

Status removeFile(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return fsError("remove", path, errno);
  return std::nullopt;
}

Status removeEmptyFolder(const std::string& path) {
  if (rmdir(path.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST) {
    return fsError("remove", path, errno);
  }
  return std::nullopt;
}

// Open with truncation, mode 0644 when created: the property list and the icon
// are small and rewritten on every install. Non-blocking, so that a FIFO in
// their place fails the step at once (ENXIO without a reader, EAGAIN once its
// reader stops taking bytes) instead of holding the installer forever.
Status writeSmallFile(const std::string& path, std::string_view data) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644));
  if (!fd.valid()) return fsError("open", path, errno);
  if (Status err = writeAll(fd.get(), data, path)) return err;
  // A failed close of a written file can mean lost data, unlike one of a read.
  if (close(fd.release()) != 0 && errno != EINTR) return fsError("close", path, errno);
  return std::nullopt;
}

// A lexically different path can still be the running file: a symbolic link in
// HOME's path, a case-insensitive volume, a hard link. Rewriting it would mean
// rewriting the program while it runs, so identity counts too.
static bool isRunningFile(const std::string& exePath, const std::string& targetExe) {
  if (samePath(exePath, targetExe)) return true;
  struct stat a, b;
  if (stat(exePath.c_str(), &a) != 0 || stat(targetExe.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Status placeExecutable(const std::string& exePath, const std::string& targetExe) {
  if (isRunningFile(exePath, targetExe)) {
    if (chmod(targetExe.c_str(), 0755) != 0) {
      return wrapError("set permissions", fsError("chmod", targetExe, errno));
    }
    return std::nullopt;
  }
  if (Status err = copyFile(exePath, targetExe, 0755)) return wrapError("copy binary", *err);
  return std::nullopt;
}
