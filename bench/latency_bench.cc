// Link to started program, as whole processes: corvalith-bridge handling one
// link to a 100 KiB model on a local server, against the shell one-liner
// `curl -s -o FILE URL && open FILE`. Both start the same fake `open`; the
// bridge returns once it has started it, the script once it has ended, which
// for a program that exits at once is a fraction of a millisecond.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support.h"

namespace {

int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("bind");
    std::exit(1);
  }
  close(fd);
  return ntohs(addr.sin_port);
}

bool serverAnswers(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 40;
  TempDir work;
  std::string www = work / "www", bin = work / "bin", home = work / "home";
  for (const std::string& d : {www, bin, home}) std::system(("mkdir -p '" + d + "'").c_str());
  writeFile(www + "/model.stl", std::string(100 * 1024, 'x'));
  // The fake open should cost nothing: a compiled no-op, not a shell script.
  std::system(("ln -sf /bin/true '" + bin + "/open'").c_str());

  const int port = freePort();
  pid_t server = fork();
  if (server == 0) {
    execlp("python3", "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
           www.c_str(), std::to_string(port).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 200 && !serverAnswers(port); ++i) usleep(20000);

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/model.stl";
  const std::string link = "corvalith://open?url=http%3A%2F%2F127.0.0.1%3A" + std::to_string(port) +
                           "%2Fmodel.stl&filename=model.stl";
  RunOptions env;
  env.env = {{"HOME", home}, {"PATH", bin + ":/usr/bin:/bin"}, {"TMPDIR", work.path}};
  RunOptions script = env;
  script.exe = "/bin/sh";

  std::vector<double> bridgeMs, scriptMs;
  bool failed = false;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    RunResult b = runBridge({link}, env);
    auto t1 = std::chrono::steady_clock::now();
    RunResult s = runBridge({"-c", "curl -s -o \"$1\" \"$2\" && open \"$1\"", "sh",
                             work / ("script-" + std::to_string(i) + ".stl"), url},
                            script);
    auto t2 = std::chrono::steady_clock::now();
    failed |= b.status != 0 || s.status != 0;
    bridgeMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    scriptMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);

  const std::string log = readFile(defaultLogPath(home));
  if (failed || log.find("error:") != std::string::npos) {
    std::fprintf(stderr, "a run failed; log:\n%s", log.c_str());
    return 1;
  }
  double b = median(bridgeMs), s = median(scriptMs);
  std::printf("link to started program, 100 KiB model, %d runs each (median):\n", runs);
  std::printf("  corvalith-bridge        %7.2f ms\n", b);
  std::printf("  curl -s -o && open      %7.2f ms\n", s);
  std::printf("  ratio bridge / script   %7.2f\n", b / s);
  return 0;
}
