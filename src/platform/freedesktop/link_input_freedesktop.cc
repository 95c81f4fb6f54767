// Linux desktops start the program once per link, with the link as its
// argument; without one it reads links from standard input to its end. A
// terminal at standard input is a person who wants to know how to use it, and
// a desktop start without a link (GIO names the started process in
// GIO_LAUNCHED_DESKTOP_FILE_PID) has nothing to wait for.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "env.h"
#include "link_input.h"

namespace {

bool startedByDesktopWithoutLink() {
  const std::optional<std::string> pid = envValue("GIO_LAUNCHED_DESKTOP_FILE_PID");
  if (!pid) return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(pid->c_str(), &end, 10);
  return errno == 0 && end && *end == '\0' && value == static_cast<long>(getpid());
}

}  // namespace

NoArgumentStart noArgumentStart() {
  if (startedByDesktopWithoutLink()) return NoArgumentStart::End;
  if (isatty(STDIN_FILENO)) return NoArgumentStart::Usage;
  return NoArgumentStart::Listen;
}

bool linksEndWithInput() {
  return true;
}
