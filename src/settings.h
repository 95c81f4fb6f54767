// The settings record, its optional file config.json, and the per-user
// settings and download folders. Reading never fails and never writes anything.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct SlicerConfig {
  std::string Command;  // empty: the entry configures nothing
  std::vector<std::string> Args;

  bool operator==(const SlicerConfig&) const = default;
};

struct Config {
  std::string DownloadDir;                      // empty: the default download folder
  std::string LogFile;                          // empty: bridge.log in the settings folder
  std::map<std::string, SlicerConfig> Slicers;  // by slicer id, compared exactly

  bool operator==(const Config&) const = default;
};

// HOME/Library/Application Support/corvalith-bridge, else TMPDIR (or /tmp)
// joined with corvalith-bridge.
std::string configDir();

// TMPDIR, or "/tmp" when it is unset or empty.
std::string tempDir();

struct LoadedConfig {
  Config cfg;
  std::string cfgDir;
};

// Reads config.json from configDir(); any failure gives the empty record.
LoadedConfig loadConfig();

// Applies a settings document to the empty record by the reading rules: nothing
// from a text that is not valid JSON, later duplicates win, wrong types skipped.
Config parseConfig(std::string_view document);

// DownloadDir as written, else HOME/Library/Caches/corvalith-bridge, else the
// temporary folder joined with corvalith-bridge.
std::string resolveDownloadDir(const Config& cfg);
