// Download throughput and peak memory: a local server on 127.0.0.1 streams
// bodies of 1 MiB, 100 MiB and 1 GiB, plain and gzip; each is fetched by the
// built corvalith-bridge (one link, a temporary HOME, a stand-in `open`) and by
// `curl -o` on the same server in the same run. Prints figures; checks nothing.
//
//   download_bench [SIZE_MIB...]      default: 1 100 1024
//
// BENCH_BRIDGE=PATH runs another build of the executable in place of this
// build's, for figures before and after a change. BENCH_BEFORE=PATH runs that
// other build as well, beside this one and curl on every body, so that before
// and after meet the same load of a shared machine.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "deflate.h"
#include "loopback.h"
#include "support.h"
#include "unique_fd.h"

namespace {

constexpr size_t kBlock = 1 << 20;

// The body: a 1 MiB block of compressible, not trivial bytes, repeated.
std::string makeBlock() {
  std::string b(kBlock, '\0');
  unsigned x = 12345;
  for (size_t i = 0; i < kBlock; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = "solid facet normal vertex endloop 0123456789.-\n"[(x >> 16) % 47];
  }
  return b;
}

// A gzip stream of the block repeated n times, built from one deflate segment
// that ends in a full flush: such a segment refers to nothing before it, so it
// can be repeated, and the server never compresses while it sends.
struct GzipBody {
  std::string header = std::string("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
  std::string segment;
  std::string finish;
  uLong blockCrc = 0;
};

GzipBody makeGzip(const std::string& block) {
  GzipBody g;
  Deflater deflater(Deflater::Wrapper::None);
  g.segment = deflater.fullFlush(block);
  g.finish = deflater.finish("");
  g.blockCrc =
      crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
  return g;
}

std::string gzipTrailer(const GzipBody& g, size_t blocks) {
  uLong crc = 0;
  for (size_t i = 0; i < blocks; ++i) crc = crc32_combine(crc, g.blockCrc, kBlock);
  unsigned long size = static_cast<unsigned long>(blocks * kBlock) & 0xffffffffu;
  std::string t(8, '\0');
  for (int i = 0; i < 4; ++i) t[i] = static_cast<char>((crc >> (8 * i)) & 0xff);
  for (int i = 0; i < 4; ++i) t[4 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  return t;
}

bool sendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t r = send(fd, p, n, 0);  // SIGPIPE is ignored
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Serves "/plain/N" and "/gzip/N" (N blocks of 1 MiB), one connection at a time.
void serve(int listenFd, const std::string& block, const GzipBody& g) {
  for (;;) {
    UniqueFd conn = acceptLoopback(listenFd);
    if (!conn.valid()) return;
    int fd = conn.get();
    std::string req = readRequestHead(fd, -1);
    bool gzip = req.find("GET /gzip/") == 0;
    size_t blocks = std::strtoul(req.c_str() + (gzip ? 10 : 11), nullptr, 10);
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    std::string trailer = gzip ? gzipTrailer(g, blocks) : "";
    size_t length =
        gzip ? g.header.size() + blocks * g.segment.size() + g.finish.size() + 8 : blocks * kBlock;
    if (gzip) head += "Content-Encoding: gzip\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    bool ok = sendAll(fd, head.data(), head.size());
    if (gzip) ok = ok && sendAll(fd, g.header.data(), g.header.size());
    for (size_t i = 0; ok && i < blocks; ++i) {
      ok = gzip ? sendAll(fd, g.segment.data(), g.segment.size())
                : sendAll(fd, block.data(), block.size());
    }
    if (gzip && ok)
      ok = sendAll(fd, g.finish.data(), g.finish.size()) &&
           sendAll(fd, trailer.data(), trailer.size());
  }
}

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  bool ok = false;
  off_t bytes = 0;
};

// One run of a command under peak_memory, which reports the command's peak
// memory and wall time: measured from here, the peak would be this
// benchmark's own whenever the command is smaller (see peak_memory.cc).
Run runProcess(const std::vector<std::string>& args, const std::string& out,
               const std::vector<std::string>& env) {
  unlink(out.c_str());
  std::vector<char*> argv = {const_cast<char*>(CORVALITH_PEAK_MEMORY_EXE)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  Run run;
  int report[2];
  if (pipe(report) != 0) return run;
  UniqueFd readEnd(report[0]);
  UniqueFd writeEnd(report[1]);
  // Only peak_memory's standard output is the pipe: neither the command nor
  // what it starts may hold it open past peak_memory's end.
  fcntl(readEnd.get(), F_SETFD, FD_CLOEXEC);
  fcntl(writeEnd.get(), F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, readEnd.get());
  pid_t pid;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  writeEnd.reset();
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(readEnd.get(), buf, sizeof buf)) != 0;) {
    if (n > 0)
      text.append(buf, static_cast<size_t>(n));
    else if (errno != EINTR)
      break;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  struct stat st;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(text.c_str(), "%ld %lf", &run.peakKiB, &run.seconds) == 2 &&
           stat(out.c_str(), &st) == 0;
  if (run.ok) run.bytes = st.st_size;
  unlink(out.c_str());
  return run;
}

// The best of three runs, and the highest peak.
Run best(const std::vector<std::string>& args, const std::string& out,
         const std::vector<std::string>& env) {
  Run b;
  for (int i = 0; i < 3; ++i) {
    Run r = runProcess(args, out, env);
    if (!r.ok) return r;
    if (!b.ok || r.seconds < b.seconds) {
      long peak = std::max(b.peakKiB, r.peakKiB);
      b = r;
      b.peakKiB = peak;
    } else {
      b.peakKiB = std::max(b.peakKiB, r.peakKiB);
    }
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1, 100, 1024};

  signal(SIGPIPE, SIG_IGN);
  std::string block = makeBlock();
  GzipBody g = makeGzip(block);
  LoopbackListener listener = listenOnLoopback(16);
  if (!listener.fd.valid()) {
    std::perror("listen");
    return 1;
  }
  std::thread([&] { serve(listener.fd.get(), block, g); }).detach();
  std::string base = "http://127.0.0.1:" + std::to_string(listener.port);

  // The bridge runs with a HOME of its own, so its download folder and log are
  // temporary, and with a stand-in `open` that does nothing.
  std::string work = tempFolder() + "/download_bench.XXXXXX";
  if (!mkdtemp(work.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  mkdir((work + "/bin").c_str(), 0755);
  FILE* open = std::fopen((work + "/bin/open").c_str(), "w");
  if (!open) return 1;
  std::fputs("#!/bin/sh\nexit 0\n", open);
  std::fclose(open);
  chmod((work + "/bin/open").c_str(), 0755);
  const char* path = std::getenv("PATH");
  std::vector<std::string> bridgeEnv = {"HOME=" + work,
                                        "PATH=" + work + "/bin:" + (path ? path : "/usr/bin")};
  std::vector<std::string> curlEnv = {std::string("PATH=") + (path ? path : "/usr/bin")};
  std::string stored = work + "/Library/Caches/corvalith-bridge/body.bin";
  std::string out = work + "/curl.bin";

  const char* other = std::getenv("BENCH_BRIDGE");
  const std::string bridge = other && *other ? other : CORVALITH_BRIDGE_EXE;
  const char* beforeEnv = std::getenv("BENCH_BEFORE");
  const std::string before = beforeEnv ? beforeEnv : "";
  std::printf("%-6s %8s %12s %12s %7s %11s %11s", "body", "MiB", "bridge MB/s", "curl MB/s",
              "ratio", "bridge RSS", "curl RSS");
  if (!before.empty()) std::printf(" %12s %7s %11s", "before MB/s", "ratio", "before RSS");
  std::printf("\n");
  for (const char* kind : {"plain", "gzip"}) {
    for (size_t mib : sizes) {
      std::string url = base + "/" + kind + "/" + std::to_string(mib);
      std::string link = "corvalith://open?filename=body.bin&url=" + percentEncode(url);
      Run ours = best({bridge, link}, stored, bridgeEnv);
      std::vector<std::string> curlArgs = {"curl", "-s", "-o", out, url};
      if (std::string(kind) == "gzip") curlArgs.insert(curlArgs.begin() + 1, "--compressed");
      Run theirs = best(curlArgs, out, curlEnv);
      Run earlier;
      if (!before.empty()) earlier = best({before, link}, stored, bridgeEnv);
      double bytes = static_cast<double>(mib * kBlock);
      if (!ours.ok || ours.bytes != static_cast<off_t>(mib * kBlock)) {
        std::printf("%-6s %8zu download failed\n", kind, mib);
        continue;
      }
      double oursRate = bytes / ours.seconds / 1e6;
      double theirRate = theirs.ok ? bytes / theirs.seconds / 1e6 : 0;
      std::printf("%-6s %8zu %12.0f %12.0f %7.2f %8.1f MiB %7.1f MiB", kind, mib, oursRate,
                  theirRate, theirRate > 0 ? oursRate / theirRate : 0.0, ours.peakKiB / 1024.0,
                  theirs.peakKiB / 1024.0);
      if (earlier.ok && earlier.bytes == static_cast<off_t>(mib * kBlock)) {
        double earlierRate = bytes / earlier.seconds / 1e6;
        std::printf(" %12.0f %7.2f %8.1f MiB", earlierRate,
                    theirRate > 0 ? earlierRate / theirRate : 0.0, earlier.peakKiB / 1024.0);
      } else if (!before.empty()) {
        std::printf(" %12s", "failed");
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  std::string cleanup = "rm -rf '" + work + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
