// Loopback sockets for the tests, the benchmarks and the fuzz targets: a TCP
// socket listening on 127.0.0.1 on a port the system picks, the connections it
// accepts, a request's head read from one, and the address of a port there for
// a client. Every descriptor it gives is close-on-exec, set with fcntl as every
// POSIX system has it, so a program that a test starts never holds a server's
// socket. It never binds another address, and needs neither a test framework
// nor a TLS library.
#pragma once

#include <netinet/in.h>

#include <string>

#include "unique_fd.h"

struct LoopbackListener {
  UniqueFd fd;  // not valid when the socket could not be made; errno says why
  int port = 0;
};

// A socket listening on 127.0.0.1 with a queue of backlog connections.
LoopbackListener listenOnLoopback(int backlog);

// The next connection on listenFd. Interrupted waits and connections aborted
// before they were taken are waited past; not valid when accept fails
// otherwise, as it does once the listening socket is shut down.
UniqueFd acceptLoopback(int listenFd);

// The address of port on 127.0.0.1, for a client to connect to.
sockaddr_in loopbackAddress(int port);

// What a client sends on fd up to the blank line that ends a request's head,
// with whatever came in the same reads; less when it hangs up, a read fails or,
// for a waitMs of 0 or more, nothing comes for that many milliseconds.
std::string readRequestHead(int fd, int waitMs);
