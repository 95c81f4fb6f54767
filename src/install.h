// The self-installer. On macos and posix (platform/bundle/install_bundle.cc):
// "Corvalith Bridge.app" under HOME/Applications with the running executable,
// its property list and icon, registered with Launch Services. On freedesktop
// (platform/freedesktop/install_freedesktop.cc): the executable in
// ~/.local/bin, a desktop entry and icon, set as the corvalith link handler.
// What both share is here too. Reads no settings and writes no log lines.
#pragma once

#include <string>
#include <string_view>

#include "errors.h"

// What the installer runs outside the bundle. The program's main passes the
// system's tool; only tests pass another, so no setting or variable reaches it.
// Linux desktops' tools are found through PATH and take nothing from here.
struct InstallOptions {
  std::string RegistrationTool;  // run as `tool -f <bundle>` when it exists
  // Asks the system to send every corvalith link to the installed bundle. The
  // product does; the tests' build never does, so no test run moves a Mac's
  // links to a temporary copy.
  bool ClaimDefaultHandler = false;
};

// Gives the installed executable's path, or the error of the failed step.
Result<std::string> installSelf(const InstallOptions& options);

// Removes what installSelf made, and its registration with the system; never
// the settings, the log or the downloads. Nothing left to remove is no error.
// Gives the error of the failed step.
Status uninstallSelf(const InstallOptions& options);

// What every installer starts from, found in this order: the running
// executable (resolveExecutable) and the home folder. Errors read
// "resolve executable: ..." or "resolve home dir: $HOME is not defined".
struct InstallStart {
  std::string ExePath;
  std::string Home;
};
Result<InstallStart> startInstall();

// HOME, the uninstaller's start as well; the error reads as startInstall's.
Result<std::string> installHome();

// True when the two paths are equal after lexical cleaning; touches no disk.
bool samePath(std::string_view a, std::string_view b);

// Copies src to dst with mode perm; perm 0 sets none (a replaced dst keeps its own,
// a new one gets 0666 less the mask). The bytes go to a new file beside dst that
// replaces dst only once complete, so a failed copy leaves an earlier dst as it
// was and a running dst is never written to.
Status copyFile(const std::string& src, const std::string& dst, unsigned perm);

// Writes data to a new file beside the file path names (through any symbolic
// links, which stay) that then replaces it, keeping its mode; a failure
// leaves it as it was.
Status replaceFile(const std::string& path, std::string_view data);

// Removes the file at path; one that is not there is no error.
Status removeFile(const std::string& path);

// Removes the folder at path when it is empty; one that is not there, or that
// holds anything, is no error, since what it holds is not the installer's.
Status removeEmptyFolder(const std::string& path);

// Writes data to path, truncated, mode 0644 when created; never blocks, so a
// FIFO in the file's place fails the step at once.
Status writeSmallFile(const std::string& path, std::string_view data);

// Puts the running executable exePath at target, mode 0755: copied there, or,
// when it already runs from there, only made executable again. Errors read
// "copy binary: ..." or "set permissions: ...".
Status placeExecutable(const std::string& exePath, const std::string& target);

// The text of Contents/Info.plist: the bundle's identity, its icon, no Dock icon,
// and the corvalith link scheme.
extern const std::string_view kInfoPlist;

// Where Launch Services' registration tool lives on every macOS: the one the
// program's main passes.
inline constexpr std::string_view kRegistrationTool =
    "/System/Library/Frameworks/CoreServices.framework/Versions/A/Frameworks/"
    "LaunchServices.framework/Versions/A/Support/lsregister";
