// Link to started program, as whole processes: corvalith-bridge handling one
// link to a 100 KiB model on a local server, against the shell one-liner
// `curl -s -o FILE URL && open FILE`. Both start the same stand-in `open`
// (bench/open_stamp.cc), which notes the moment it started: what the user
// waits for is that moment, a link until its program has started. How long
// each process takes to end is shown beside it: the bridge waits for `open`
// to exit, to see whether it failed.
//
// The https case serves the model over TLS with a CA made for the run (loopback,
// HTTP/1.1): the bridge is its test build, which trusts that CA through a folder
// of subject-hash links given in its environment, as the product trusts the
// system's folder; the script runs curl with --cacert.
//
// A named slicer: the posix build starts PrusaSlicer.app in ~/Applications
// through the same stand-in, as `open -a`. With BENCH_BRIDGE_FREEDESKTOP naming
// a freedesktop build of the executable (and GIO's gio installed), that build
// runs beside it in the same run, with XDG folders of its own: the named
// slicer as a desktop entry whose Exec line is the stand-in, and the default
// application through the real `gio open` (mimeapps.list names the same
// entry), each a link until the stand-in started.
//
// BENCH_BRIDGE and BENCH_BRIDGE_TESTHOOKS run other builds of the executable and
// of its test build in place of this build's, for figures before and after a
// change.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "http_server.h"
#include "support.h"

namespace {

int64_t monotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The moment the stand-in open noted, or -1 when it did not run. A program
// that does not wait for open may end before open has written it.
int64_t stampOf(const std::string& path) {
  for (int i = 0; i < 20000; ++i) {
    const std::string text = readFile(path);
    if (!text.empty() && text.back() == '\n') return std::strtoll(text.c_str(), nullptr, 10);
    usleep(100);
  }
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 40;
  TempDir work;
  std::string bin = work / "bin", home = work / "home", cas = work / "cas";
  for (const std::string& d : {bin, home, cas}) std::system(("mkdir -p '" + d + "'").c_str());
  // The stand-in open should cost next to nothing: a compiled program, not a script.
  std::system(("ln -sf '" CORVALITH_OPEN_STAMP_EXE "' '" + bin + "/open'").c_str());
  const std::string stamp = work / "stamp";

  const std::string model(100 * 1024, 'x');
  TestHttpServer plain;
  TestHttpServer tls(TestHttpServer::Options{.tls = true});
  for (TestHttpServer* s : {&plain, &tls}) s->route("/model.stl", ScriptedResponse{.body = model});
  addToHashedDir(cas, tls.caFile());
  // As a real https link would: curl parses the system's whole bundle, here with
  // the test CA added; the bridge finds the CA in its folder and keeps the same
  // bundle for a second try.
  const std::string bundle = work / "bundle.pem";
  writeFile(bundle, readFile("/etc/ssl/certs/ca-certificates.crt") + readFile(tls.caFile()));

  RunOptions env;
  if (const char* other = std::getenv("BENCH_BRIDGE"); other && *other) env.exe = other;
  env.env = {{"HOME", home},
             {"PATH", bin + ":/usr/bin:/bin"},
             {"TMPDIR", work.path},
             {"BENCH_STAMP", stamp}};
  RunOptions hooked = env;
  hooked.exe = CORVALITH_BRIDGE_TESTHOOKS_EXE;
  if (const char* other = std::getenv("BENCH_BRIDGE_TESTHOOKS"); other && *other)
    hooked.exe = other;
  hooked.env["CORVALITH_TEST_CA_DIR"] = cas;
  hooked.env["CORVALITH_TEST_CA_FILE"] = bundle;
  RunOptions script = env;
  script.exe = "/bin/sh";

  // The named slicer of the macOS rules: a bundle that `open -a` is given.
  std::system(("mkdir -p '" + home + "/Applications/PrusaSlicer.app'").c_str());
  // The freedesktop build's desktop: its slicer entry, and the same entry as
  // the default application of the types GIO may give the model.
  const char* freedesktop = std::getenv("BENCH_BRIDGE_FREEDESKTOP");
  const bool withFreedesktop = freedesktop && *freedesktop && access("/usr/bin/gio", X_OK) == 0;
  if (freedesktop && *freedesktop && !withFreedesktop) {
    std::fprintf(stderr, "BENCH_BRIDGE_FREEDESKTOP: skipped, /usr/bin/gio is not installed\n");
  }
  const std::string fdHome = work / "fd-home";
  RunOptions fd = env;
  if (withFreedesktop) {
    const std::string apps = fdHome + "/.local/share/applications";
    std::system(
        ("mkdir -p '" + apps + "' '" + fdHome + "/.config' '" + work.path + "/fd-sys'").c_str());
    writeFile(apps + "/com.prusa3d.PrusaSlicer.desktop",
              "[Desktop Entry]\nType=Application\nName=PrusaSlicer\nExec=" CORVALITH_OPEN_STAMP_EXE
              " %F\nMimeType=model/stl;\n");
    writeFile(fdHome + "/.config/mimeapps.list",
              "[Default Applications]\nmodel/stl=com.prusa3d.PrusaSlicer.desktop\n"
              "text/plain=com.prusa3d.PrusaSlicer.desktop\n"
              "application/octet-stream=com.prusa3d.PrusaSlicer.desktop\n");
    fd.exe = freedesktop;
    fd.env["HOME"] = fdHome;
    fd.env["PATH"] = "/usr/bin:/bin";
    fd.env["XDG_DATA_DIRS"] = work / "fd-sys";
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "DISPLAY",
                             "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
      fd.env[name] = std::nullopt;
    }
  }
  // Links to started slicer, each build with its own folders.
  struct Named {
    const char* name;
    const RunOptions* bridge;
    std::string slicer;    // the link's slicer, or "" for the default application
    std::string download;  // where the model is stored
    std::vector<double> ms, endMs;
  };
  std::vector<Named> named = {
      {"posix, named slicer (open -a)      ",
       &env,
       "prusaslicer",
       home + "/Library/Caches/corvalith-bridge/model.stl",
       {},
       {}},
  };
  if (withFreedesktop) {
    const std::string stored = fdHome + "/Downloads/corvalith-bridge/model.stl";
    named.push_back({"freedesktop, named slicer (entry) ", &fd, "prusaslicer", stored, {}, {}});
    named.push_back({"freedesktop, default (gio open)   ", &fd, "", stored, {}, {}});
  }

  struct Case {
    const char* name;
    const TestHttpServer* server;
    const RunOptions* bridge;
    std::string curlFlags;
    std::vector<double> bridgeMs, scriptMs;        // until open started
    std::vector<double> bridgeEndMs, scriptEndMs;  // until the process ended
  } cases[] = {
      {"http ", &plain, &env, "", {}, {}, {}, {}},
      {"https", &tls, &hooked, "--cacert '" + bundle + "' ", {}, {}, {}, {}},
  };
  bool failed = false;
  for (int i = 0; i < runs; ++i) {
    for (Case& c : cases) {
      const std::string url = c.server->url("/model.stl");
      const std::string link = "corvalith://open?url=" + percentEncode(url) + "&filename=model.stl";
      std::remove(stamp.c_str());
      const int64_t b0 = monotonicNs();
      RunResult b = runBridge({link}, *c.bridge);
      const int64_t b1 = monotonicNs();
      const int64_t bOpen = stampOf(stamp);
      // Every link finds the name free, as the script's fresh file name does:
      // with the copies of earlier runs left, each run would look at one more.
      std::remove((home + "/Library/Caches/corvalith-bridge/model.stl").c_str());
      std::remove(stamp.c_str());
      const int64_t s0 = monotonicNs();
      RunResult s = runBridge({"-c", "curl -s " + c.curlFlags + "-o \"$1\" \"$2\" && open \"$1\"",
                               "sh", work / ("script-" + std::to_string(i) + ".stl"), url},
                              script);
      const int64_t s1 = monotonicNs();
      const int64_t sOpen = stampOf(stamp);
      failed |= b.status != 0 || s.status != 0 || bOpen < b0 || sOpen < s0;
      c.bridgeMs.push_back((bOpen - b0) / 1e6);
      c.scriptMs.push_back((sOpen - s0) / 1e6);
      c.bridgeEndMs.push_back((b1 - b0) / 1e6);
      c.scriptEndMs.push_back((s1 - s0) / 1e6);
    }
    for (Named& n : named) {
      const std::string link = "corvalith://open?url=" + percentEncode(plain.url("/model.stl")) +
                               "&filename=model.stl" +
                               (n.slicer.empty() ? "" : "&slicer=" + n.slicer);
      std::remove(stamp.c_str());
      const int64_t t0 = monotonicNs();
      RunResult r = runBridge({link}, *n.bridge);
      const int64_t t1 = monotonicNs();
      const int64_t started = stampOf(stamp);
      std::remove(n.download.c_str());
      failed |= r.status != 0 || started < t0;
      n.ms.push_back((started - t0) / 1e6);
      n.endMs.push_back((t1 - t0) / 1e6);
    }
  }

  const std::string log = readFile(defaultLogPath(home)) +
                          readFile(fdHome + "/.local/state/corvalith-bridge/bridge.log");
  if (failed || log.find("error:") != std::string::npos) {
    std::fprintf(stderr, "a run failed; log:\n%s", log.c_str());
    return 1;
  }
  std::printf(
      "link to started program, 100 KiB model, %d runs each (median; the process's end in"
      " brackets):\n",
      runs);
  double plainBridge = 0;
  for (const Case& c : cases) {
    double b = median(c.bridgeMs), s = median(c.scriptMs);
    if (c.server == &plain) plainBridge = b;
    std::printf("  %s corvalith-bridge        %7.2f ms  (%.2f ms)\n", c.name, b,
                median(c.bridgeEndMs));
    std::printf("  %s curl -s -o && open      %7.2f ms  (%.2f ms)\n", c.name, s,
                median(c.scriptEndMs));
    std::printf("  %s script / bridge         %7.2f x\n", c.name, s / b);
  }
  std::printf("  https bridge / http bridge    %7.2f x\n", median(cases[1].bridgeMs) / plainBridge);
  std::printf(
      "link to started slicer, http, %d runs each (median; the process's end in brackets):\n",
      runs);
  for (const Named& n : named) {
    std::printf("  %s %7.2f ms  (%.2f ms)  %.2f x the posix build's named slicer\n", n.name,
                median(n.ms), median(n.endMs), median(n.ms) / median(named[0].ms));
  }
  return 0;
}
