// Link to started program, as whole processes: corvalith-bridge handling one
// link to a 100 KiB model on a local server, against the shell one-liner
// `curl -s -o FILE URL && open FILE`. Both start the same fake `open`; the
// bridge returns once it has started it, the script once it has ended, which
// for a program that exits at once is a fraction of a millisecond.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "http_server.h"
#include "support.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 40;
  TempDir work;
  std::string bin = work / "bin", home = work / "home";
  for (const std::string& d : {bin, home}) std::system(("mkdir -p '" + d + "'").c_str());
  // The fake open should cost nothing: a compiled no-op, not a shell script.
  std::system(("ln -sf /bin/true '" + bin + "/open'").c_str());

  TestHttpServer server;
  server.route("/model.stl", ScriptedResponse{.body = std::string(100 * 1024, 'x')});
  const int port = server.port();

  const std::string url = server.url("/model.stl");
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
