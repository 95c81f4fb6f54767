// The self-installer of macOS and of the posix platform: builds the bundle
// "Corvalith Bridge.app" under HOME/Applications from the running executable and
// asks Launch Services to register it; the uninstaller unregisters the bundle
// and removes what the installer wrote there. Errors name the failed step and
// keep the cause.
#include <sys/stat.h>

#include <string>

#include "default_handler.h"
#include "file_paths.h"
#include "install.h"
#include "launcher.h"
#include "platform/bundle/icon_bundle.h"

namespace {

// The bundle's paths under a home folder: the installer writes exactly these.
struct BundlePaths {
  std::string App, Contents, MacOS, Exe, Plist, Resources, Icon;
};

BundlePaths bundlePaths(const std::string& home) {
  BundlePaths p;
  p.App = joinPath(home, "Applications", "Corvalith Bridge.app");
  p.Contents = joinPath(p.App, "Contents");
  p.MacOS = joinPath(p.Contents, "MacOS");
  p.Exe = joinPath(p.MacOS, "corvalith-bridge");
  p.Plist = joinPath(p.Contents, "Info.plist");
  p.Resources = joinPath(p.Contents, "Resources");
  p.Icon = joinPath(p.Resources, "AppIcon.icns");
  return p;
}

// Registration is a courtesy: a bundle in ~/Applications is found by Launch
// Services sooner or later anyway, and forgotten once it is gone, so a missing
// or failing tool fails nothing.
void runRegistrationTool(const InstallOptions& options, const char* flag, const std::string& app) {
  const std::string& tool = options.RegistrationTool;
  struct stat st;
  if (stat(tool.c_str(), &st) == 0) runAndWait(tool, {flag, app});
}

}  // namespace

Result<std::string> installSelf(const InstallOptions& options) {
  Result<InstallStart> start = startInstall();
  if (!start.ok()) return *start.error;
  const std::string& exePath = start.value.ExePath;
  const BundlePaths p = bundlePaths(start.value.Home);
  const std::string& appDir = p.App;
  const std::string& targetExe = p.Exe;

  if (Status err = placeExecutable(exePath, targetExe)) return *err;
  if (Status err = writeSmallFile(p.Plist, kInfoPlist)) {
    return wrapError("write Info.plist", *err);
  }
  if (Status err = mkdirAll(p.Resources, 0755)) {
    return wrapError("create Resources dir", *err);
  }
  if (Status err = writeSmallFile(p.Icon, bundleIcon())) {
    return wrapError("write app icon", *err);
  }

  runRegistrationTool(options, "-f", appDir);
  // Registering does not make this copy the handler when another copy has
  // been it; the claim is a courtesy too and reports nothing.
  if (options.ClaimDefaultHandler) claimDefaultHandler(appDir, "corvalith");
  return success(targetExe);
}

Status uninstallSelf(const InstallOptions& options) {
  Result<std::string> home = installHome();
  if (!home.ok()) return home.error;
  const BundlePaths p = bundlePaths(home.value);
  struct stat st;
  if (lstat(p.App.c_str(), &st) != 0) return std::nullopt;
  // Unregistered while the bundle is still there to be read.
  runRegistrationTool(options, "-u", p.App);
  for (const std::string& file : {p.Exe, p.Plist, p.Icon}) {
    if (Status err = removeFile(file)) return wrapError("remove bundle", *err);
  }
  // Deepest first; a folder that holds what the installer never wrote stays.
  for (const std::string& dir : {p.MacOS, p.Resources, p.Contents, p.App}) {
    if (Status err = removeEmptyFolder(dir)) return wrapError("remove bundle", *err);
  }
  return std::nullopt;
}
