#include "log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "file_paths.h"

namespace {

// Standard error until setupLogging picks the file; set once, never closed.
int logFd = STDERR_FILENO;

std::string logPath(const Config& cfg, std::string_view cfgDir) {
  if (!cfg.LogFile.empty()) return cfg.LogFile;
  return joinPath(cfgDir, "bridge.log");
}

}  // namespace

void setupLogging(const Config& cfg, std::string_view cfgDir) {
  std::string path = logPath(cfg, cfgDir);
  if (mkdirAll(dirName(path), 0755)) return;
  // Close-on-exec: the log must never reach a program the bridge starts.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  logFd = fd;
}

void logLine(std::string_view message) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char header[32];
  size_t n = strftime(header, sizeof header, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line(header, n);
  line += message;
  if (line.back() != '\n') line += '\n';
  // One write per line, so that processes sharing the file append whole lines.
  ssize_t written;
  do {
    written = write(logFd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}
