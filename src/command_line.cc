// The command line of corvalith-bridge: the mode from the first argument, and
// the exit status. Each mode lives in its own unit; nothing here is a rule of one.
#include "command_line.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "entry_mode.h"
#include "feedback.h"
#include "listener.h"
#include "log.h"
#include "process_end.h"
#include "startup.h"

namespace {

void printUsage() {
  std::fputs("Usage:\n  corvalith-bridge --install\n  corvalith-bridge <corvalith://open?...>\n",
             stdout);
}

// The exit status of the install.
int runInstallAndReport(const InstallOptions& install) {
  Result<std::string> installed = installSelf(install);
  if (!installed.ok()) {
    std::printf("Install failed: %s\n", installed.error->message.c_str());
    return 1;
  }
  std::printf("Installed Corvalith Bridge at %s\n", installed.value.c_str());
  std::fputs("You can now use \"Open in Bambu Studio\" from Corvalith.\n", stdout);
  return 0;
}

// Someone who runs a link from a terminal sees its error there too, once: not
// when the log itself already writes to standard error.
void showOnTerminal(const Error& err) {
  if (!isatty(STDERR_FILENO) || logFile().empty()) return;
  const std::string line = "error: " + escapeLogText(err.message) + "\n";
  ssize_t written;
  do {
    written = write(STDERR_FILENO, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}

}  // namespace

int runCommandLine(int argc, char** argv, const ProgramOptions& options) {
  // A closed standard output or a file-size limit must surface as a failed
  // write, never end the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  const EntryChoice choice = chooseEntryMode(argc, argv);
  switch (choice.Mode) {
    case EntryMode::Listener:
      runDefaultLaunch(options.Download);
      return 0;
    case EntryMode::Usage:
      printUsage();
      return 0;
    case EntryMode::Install:
      return runInstallAndReport(options.Install);
    case EntryMode::OpenRequest:
      break;
  }
  const Config cfg = loadSettingsAndOpenLog();
  const Feedback shown = feedbackFor(cfg);
  DownloadOptions download = options.Download;
  download.Shown = &shown;
  if (Status err = handleAndLogError(choice.Arg, cfg, download)) showOnTerminal(*err);
  endCommandLineRun(0);
}
