#include "log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "file_paths.h"
#include "user_folders.h"

namespace {

// Standard error until setupLogging picks the file; set once, never closed.
int logFd = STDERR_FILENO;
// The last write ended inside its line: a pipe or FIFO took only part of it.
// The next entry begins with a line feed then, so that it never continues
// that broken line.
bool lineOpen = false;
std::string& logFilePath() {
  static std::string path;  // "" while the lines go to standard error
  return path;
}

}  // namespace

std::string logFileFor(const Config& cfg, std::string_view cfgDir) {
  if (!cfg.LogFile.empty()) return cfg.LogFile;
  return userLogFile(cfgDir);
}

void setupLogging(const Config& cfg, std::string_view cfgDir) {
  std::string path = logFileFor(cfg, cfgDir);
  // The system would see only the part before a NUL: another file than the one named.
  if (containsNul(path)) return;
  if (mkdirAll(dirName(path), 0755)) return;
  // Non-blocking, and kept so: a FIFO nobody reads must neither stall the start
  // (it gives ENXIO at once) nor any later line, which is then lost instead.
  // Close-on-exec: the log must never reach a program the bridge starts.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return;
  logFd = fd;
  logFilePath() = path;
}

const std::string& logFile() {
  return logFilePath();
}

std::string escapeLogText(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7f) {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The one place where outside text enters a line, so that no caller can let a
// link's line feed forge an entry of its own.
std::string formatLogMessage(std::string_view format,
                             std::initializer_list<std::string_view> args) {
  std::string out;
  const std::string_view* next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    const char verb = format[i + 1];
    if (verb == '%') {
      out += '%';
      ++i;
    } else if ((verb == 's' || verb == 'v') && next != args.end()) {
      out += escapeLogText(*next++);
      ++i;
    } else {
      out += '%';
    }
  }
  return out;
}

void logLine(std::string_view format, std::initializer_list<std::string_view> args) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char header[32];
  size_t n = strftime(header, sizeof header, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = lineOpen ? "\n" : "";
  line.append(header, n);
  line += formatLogMessage(format, args);
  if (line.back() != '\n') line += '\n';
  // One write per line, so that processes sharing the file append whole lines.
  // A reader that cannot take it at once (EAGAIN) loses the line: no waiting.
  // A reader that takes only part of a long one (a Linux pipe holds 64 KiB) loses
  // the rest; what was written decides whether the stream now ends mid-line.
  ssize_t written;
  do {
    written = write(logFd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written > 0) lineOpen = line[static_cast<size_t>(written) - 1] != '\n';
}
