// The XDG base folders and the user's download folder, as Linux desktops define
// them: the environment's absolute paths, else the defaults under HOME. Reads
// the environment and user-dirs.dirs (and, for a ".." in the download folder,
// what the folders before it are); creates nothing. Built for the freedesktop
// platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The variable's value when it is an absolute path (any other value is ignored,
// as the base folder rules say), else HOME joined with homeDefault, else nothing.
std::optional<std::string> xdgBaseFolder(std::string_view variable, std::string_view homeDefault);

// XDG_DATA_DIRS' absolute elements in order, else /usr/local/share and /usr/share.
std::vector<std::string> xdgDataDirs();

// XDG_DOWNLOAD_DIR from the text of a user-dirs.dirs file: the last line of the
// form XDG_DOWNLOAD_DIR="$HOME/path" or XDG_DOWNLOAD_DIR="/path", in shell
// double quotes with backslash escapes, "$HOME" expanded to home (a line of that
// form is skipped without one). A line a shell would read differently (an
// unescaped "$" or "`" after the start, no closing quote) is skipped too. A
// ".." in the path is resolved as the file system resolves it, links followed.
std::optional<std::string> parseUserDirsDownload(std::string_view text,
                                                 const std::optional<std::string>& home);

// The user's download folder: XDG_DOWNLOAD_DIR from the configuration home's
// user-dirs.dirs, else HOME/Downloads, else nothing.
std::optional<std::string> userDownloadsFolder();
