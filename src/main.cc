// corvalith-bridge: chooses the mode from the first argument and owns the exit
// status. Everything else lives in the library.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "install.h"
#include "listener.h"
#include "log.h"
#include "process_end.h"
#include "request.h"
#include "settings.h"
#include "text.h"

namespace {

void printUsage() {
  std::fputs("Usage:\n  corvalith-bridge --install\n  corvalith-bridge <corvalith://open?...>\n",
             stdout);
}

void runInstallAndReport() {
  Result<std::string> installed = installSelf();
  if (!installed.ok()) {
    std::printf("Install failed: %s\n", installed.error->message.c_str());
    std::fflush(stdout);
    std::exit(1);
  }
  std::printf("Installed Corvalith Bridge at %s\n", installed.value.c_str());
  std::fputs("You can now use \"Open in Bambu Studio\" from Corvalith.\n", stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output or a file-size limit must surface as a failed
  // write, never end the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  if (argc < 2) {
    runDefaultLaunch();
    return 0;
  }
  const std::string arg = trimSpace(argv[1]);
  if (arg.empty() || arg == "-h" || arg == "--help") {
    printUsage();
    return 0;
  }
  if (arg == "install" || arg == "--install") {
    runInstallAndReport();
    return 0;
  }
  LoadedConfig loaded = loadConfig();
  setupLogging(loaded.cfg, loaded.cfgDir);
  if (Status err = handleProtocol(arg, loaded.cfg)) logLine("error: " + err->message);
  endCommandLineRun(0);
}
