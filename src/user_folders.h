// The per-user folders the program reads and writes by default: settings, the
// log and downloads. One file per platform: user_folders_library.cc (HOME's
// Library, on macOS and the posix platform) and user_folders_xdg.cc (the XDG base
// and user folders of Linux desktops). Reading only: nothing here creates a folder.
#pragma once

#include <string>
#include <string_view>

// The folder of config.json.
std::string userSettingsFolder();

// The log file when log_file is not set; settingsFolder is userSettingsFolder().
std::string userLogFile(std::string_view settingsFolder);

// The download folder when download_dir is not set.
std::string userDownloadFolder();
