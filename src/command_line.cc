// The command line of corvalith-bridge: the mode from the first argument, and
// the exit status. Each mode lives in its own unit; nothing here is a rule of one.
#include "command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "entry_mode.h"
#include "feedback.h"
#include "file_paths.h"
#include "link_input.h"
#include "listener.h"
#include "log.h"
#include "process_end.h"
#include "settings.h"
#include "startup.h"
#include "version.h"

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

// The folders the uninstaller leaves, as the settings name them: the user's
// own data, which a reinstall picks up again. Only those that exist are named,
// each once ("the settings and the log" where, as on macOS, they share one).
void reportKeptFolders() {
  const LoadedConfig loaded = loadConfig();
  const std::string log = logFileFor(loaded.Cfg, loaded.CfgDir);
  struct Kept {
    std::string what;
    std::string dir;
  };
  std::vector<Kept> kept;
  for (Kept k : {Kept{"settings", loaded.CfgDir}, Kept{"log", dirName(log)},
                 Kept{"downloads", resolveDownloadDir(loaded.Cfg)}}) {
    struct stat st;
    if (stat(k.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    auto same = std::find_if(kept.begin(), kept.end(),
                             [&](const Kept& earlier) { return samePath(earlier.dir, k.dir); });
    if (same != kept.end()) {
      same->what += " and the " + k.what;
    } else {
      kept.push_back(std::move(k));
    }
  }
  for (const Kept& k : kept) std::printf("Kept the %s in %s\n", k.what.c_str(), k.dir.c_str());
}

int runUninstallAndReport(const InstallOptions& install) {
  if (Status err = uninstallSelf(install)) {
    std::printf("Uninstall failed: %s\n", err->message.c_str());
    return 1;
  }
  std::fputs("Uninstalled Corvalith Bridge\n", stdout);
  reportKeptFolders();
  return 0;
}

// Someone who runs a link from a terminal sees its error there too, once: not
// when the log itself already writes to standard error.
void showOnTerminal(const Error& err) {
  if (!isatty(STDERR_FILENO) || logFile().empty()) return;
  // Nothing is left to tell of a failed write to the terminal.
  (void)writeAll(STDERR_FILENO, "error: " + escapeLogText(err.message) + "\n", "standard error");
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
      switch (noArgumentStart()) {
        case NoArgumentStart::Listen:
          runDefaultLaunch(options.Download);
          return 0;
        case NoArgumentStart::Usage:
          printUsage();
          return 0;
        case NoArgumentStart::End:
          return 0;
      }
      return 0;
    case EntryMode::Usage:
      printUsage();
      return 0;
    case EntryMode::Install:
      return runInstallAndReport(options.Install);
    case EntryMode::Uninstall:
      return runUninstallAndReport(options.Install);
    case EntryMode::Version:
      std::printf("%s\n", versionLine(buildVersion()).c_str());
      return 0;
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
