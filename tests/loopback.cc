#include "loopback.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <utility>

sockaddr_in loopbackAddress(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return addr;
}

LoopbackListener listenOnLoopback(int backlog) {
  LoopbackListener listener;
  UniqueFd fd(socket(AF_INET, SOCK_STREAM, 0));
  if (!fd.valid()) return listener;
  fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
  // A test run again at once may get a port whose last connections linger.
  int one = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr = loopbackAddress(0);
  socklen_t len = sizeof addr;
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      listen(fd.get(), backlog) != 0 ||
      getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    int failure = errno;  // the close must not hide why
    fd.reset();
    errno = failure;
    return listener;
  }
  listener.port = ntohs(addr.sin_port);
  listener.fd = std::move(fd);
  return listener;
}

UniqueFd acceptLoopback(int listenFd) {
  for (;;) {
    UniqueFd fd(accept(listenFd, nullptr, nullptr));
    if (fd.valid()) {
      fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
      return fd;
    }
    if (errno != EINTR && errno != ECONNABORTED) return fd;
  }
}

std::string readRequestHead(int fd, int waitMs) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    head.append(buf, static_cast<size_t>(n));
  }
  return head;
}
