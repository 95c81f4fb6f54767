// The settings record: what config.json can set, as every layer reads it. Only
// the record; reading the file is config_reader's, the folders are settings'.
#pragma once

#include <map>
#include <string>
#include <vector>

// One slicer entry of the settings: the program to start and its arguments.
struct SlicerConfig {
  std::string Command;  // empty: the entry configures nothing
  std::vector<std::string> Args;

  bool operator==(const SlicerConfig&) const = default;
};

struct Config {
  std::string DownloadDir;                      // empty: the default download folder
  std::string LogFile;                          // empty: bridge.log in the settings folder
  std::map<std::string, SlicerConfig> Slicers;  // by slicer id, compared exactly
  bool Notifications = true;                    // false: nothing shown beyond the log
  // The slicer id for a link that names none, or whose slicer is found
  // nowhere; resolved as a link's id is. "": none.
  std::string DefaultSlicer;
  // Extensions the default application may open besides the model and print
  // formats, as written (with or without the leading "."); only texts are kept.
  std::vector<std::string> OpenExtensions;

  bool operator==(const Config&) const = default;
};
