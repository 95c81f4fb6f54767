// corvalith-bridge: runs the mode that chooseEntryMode picks from the command
// line and owns the exit status. Everything else lives in the library.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "entry_mode.h"
#include "install.h"
#include "listener.h"
#include "log.h"
#include "request.h"
#include "settings.h"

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

  const EntryChoice choice = chooseEntryMode(argc, argv);
  switch (choice.mode) {
    case EntryMode::Listener:
      runDefaultLaunch();
      return 0;
    case EntryMode::Usage:
      printUsage();
      return 0;
    case EntryMode::Install:
      runInstallAndReport();
      return 0;
    case EntryMode::OpenRequest:
      break;
  }
  LoadedConfig loaded = loadConfig();
  setupLogging(loaded.cfg, loaded.cfgDir);
  if (Status err = handleProtocol(choice.arg, loaded.cfg)) logLine("error: %v", {err->message});
  return 0;
}
