// The per-user folders the program reads and writes by default: settings, the
// log and downloads, each in a corvalith-bridge folder. One file per platform
// choice:
// - macos and posix (platform/bundle/user_folders_bundle.cc): under HOME's
//   Library, Application Support for the settings and the log (bridge.log
//   beside config.json), Caches for downloads;
// - freedesktop (platform/freedesktop/user_folders_freedesktop.cc): the XDG
//   configuration home for the settings, the state home for the log, the user's
//   download folder (user-dirs.dirs, else HOME/Downloads) for downloads.
// Where HOME (or the XDG folder) is not known, the temporary folder (TMPDIR, else
// /tmp) stands in. Reading only: nothing here creates a folder.
#pragma once

#include <string>
#include <string_view>

// The folder of config.json.
std::string userSettingsFolder();

// The log file when log_file is not set; settingsFolder is userSettingsFolder().
std::string userLogFile(std::string_view settingsFolder);

// The download folder when download_dir is not set.
std::string userDownloadFolder();
