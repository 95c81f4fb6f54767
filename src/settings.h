// The optional settings file config.json and the per-user settings and download
// folders. Reading never fails and never writes anything.
#pragma once

#include <string>

#include "settings_record.h"

// The platform's settings folder, userSettingsFolder() (user_folders.h says
// where each platform keeps it).
std::string configDir();

struct LoadedConfig {
  Config Cfg;          // the empty record when the file is missing or broken
  std::string CfgDir;  // the settings folder, configDir()
};

// Reads config.json from configDir(); any failure gives the empty record.
LoadedConfig loadConfig();

// DownloadDir as written, else the platform's download folder,
// userDownloadFolder() (user_folders.h).
std::string resolveDownloadDir(const Config& cfg);
