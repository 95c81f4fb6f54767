// The self-installer of macOS and of the posix platform: builds the bundle
// "Corvalith Bridge.app" under HOME/Applications from the running executable and
// asks Launch Services to register it. Errors name the failed step and keep the cause.
#include <sys/stat.h>

#include "default_handler.h"
#include "file_paths.h"
#include "install.h"
#include "launcher.h"
#include "platform/bundle/icon_bundle.h"

Result<std::string> installSelf(const InstallOptions& options) {
  Result<InstallStart> start = startInstall();
  if (!start.ok()) return *start.error;
  const std::string& exePath = start.value.ExePath;
  const std::string appDir = joinPath(start.value.Home, "Applications", "Corvalith Bridge.app");
  const std::string contentsDir = joinPath(appDir, "Contents");
  const std::string macosDir = joinPath(contentsDir, "MacOS");
  const std::string targetExe = joinPath(macosDir, "corvalith-bridge");
  const std::string resourcesDir = joinPath(contentsDir, "Resources");

  if (Status err = placeExecutable(exePath, targetExe)) return *err;
  if (Status err = writeSmallFile(joinPath(contentsDir, "Info.plist"), kInfoPlist)) {
    return wrapError("write Info.plist", *err);
  }
  if (Status err = mkdirAll(resourcesDir, 0755)) {
    return wrapError("create Resources dir", *err);
  }
  if (Status err = writeSmallFile(joinPath(resourcesDir, "AppIcon.icns"), bundleIcon())) {
    return wrapError("write app icon", *err);
  }

  // Registration is a courtesy: a bundle in ~/Applications is found by Launch
  // Services sooner or later anyway, so a missing or failing tool fails nothing.
  const std::string& tool = options.RegistrationTool;
  struct stat st;
  if (stat(tool.c_str(), &st) == 0) runAndWait(tool, {"-f", appDir});
  // Registering does not make this copy the handler when another copy has
  // been it; the claim is a courtesy too and reports nothing.
  if (options.ClaimDefaultHandler) claimDefaultHandler(appDir, "corvalith");
  return success(targetExe);
}
