// The XDG folders of the freedesktop platform: user-dirs.dirs lines, the base
// folder variables, and the settings, log and download folders built on them.
#include "platform/freedesktop/xdg_dirs_freedesktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "settings.h"
#include "support.h"
#include "user_folders.h"

namespace {

TEST(XdgUserDirs, DownloadLine) {
  const std::optional<std::string> home = "/home/ana";
  struct Case {
    const char* text;
    std::optional<std::string> want;
  } cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/ana/Downloads"},
      {"  XDG_DOWNLOAD_DIR = \"$HOME/Téléchargements\"  # comment\n", "/home/ana/Téléchargements"},
      {"XDG_DOWNLOAD_DIR=\"/srv/dl/\"", "/srv/dl"},
      {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", "/home/ana"},
      // Shell escapes inside the double quotes.
      {R"(XDG_DOWNLOAD_DIR="$HOME/my \"files\" \$x \\ \`b\`")", "/home/ana/my \"files\" $x \\ `b`"},
      // The last assignment wins, as when a shell reads the file.
      {"XDG_DOWNLOAD_DIR=\"/a\"\nXDG_DOWNLOAD_DIR=\"/b\"\n", "/b"},
      // Lines a shell would read otherwise, or that the format does not define, count for nothing.
      {"XDG_DOWNLOAD_DIR=\"/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/$OTHER\"\n", "/a"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/`id`\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"Downloads\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=$HOME/Downloads\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\" rm -rf x\n", std::nullopt},
      {"# XDG_DOWNLOAD_DIR=\"/a\"\nXDG_DESKTOP_DIR=\"/b\"\nXDG_DOWNLOAD_DIRS=\"/c\"\n",
       std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"/a\\", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseUserDirsDownload(c.text, home), c.want) << c.text;
  }
  EXPECT_EQ(parseUserDirsDownload("XDG_DOWNLOAD_DIR=\"$HOME/d\"", std::nullopt), std::nullopt);
  EXPECT_EQ(parseUserDirsDownload("XDG_DOWNLOAD_DIR=\"/d\"", std::nullopt), "/d");
}

// ".." in the download folder goes where the file system goes: past a link,
// to the parent of the link's target, not back to the folder holding the link.
TEST(XdgUserDirs, DotDotAsTheFileSystemResolvesIt) {
  TempDir box;
  std::filesystem::create_directories(box / "disk/shared/dl");
  std::filesystem::create_directories(box / "home");
  ASSERT_EQ(symlink((box / "disk/shared").c_str(), (box / "home/link").c_str()), 0);
  const std::string disk = std::filesystem::canonical(box / "disk").string();
  const std::string home = box / "home";
  struct Case {
    const char* line;
    std::string want;
  } cases[] = {
      {"$HOME/link/../Downloads", disk + "/Downloads"},
      {"$HOME/link/dl/../../x", disk + "/x"},
      {"$HOME/link/./dl//..", disk + "/shared"},
      // A part that is not there yet is made as plain folders, whose ".." is lexical.
      {"$HOME/missing/../Downloads", home + "/Downloads"},
      {"$HOME/link/new/../x", home + "/link/x"},
      {"/..", "/"},
      // Without "..", the path is taken as written: a link stays a link.
      {"$HOME/link/dl", home + "/link/dl"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseUserDirsDownload("XDG_DOWNLOAD_DIR=\"" + std::string(c.line) + "\"\n", home),
              c.want)
        << c.line;
  }
}

TEST(XdgFolders, DefaultsVariablesAndTheTemporaryFolder) {
  TempDir box;
  const std::string home = box / "h o m e", tmp = box.path;
  struct Case {
    const char* name;
    EnvChanges env;
    std::string settings, log, downloads;
  } cases[] = {
      {"defaults under HOME",
       {},
       home + "/.config/corvalith-bridge",
       home + "/.local/state/corvalith-bridge/bridge.log",
       home + "/Downloads/corvalith-bridge"},
      {"absolute variables",
       {{"XDG_CONFIG_HOME", box / "c"}, {"XDG_STATE_HOME", box / "s"}},
       box / "c/corvalith-bridge",
       box / "s/corvalith-bridge/bridge.log",
       home + "/Downloads/corvalith-bridge"},
      {"relative variables are ignored",
       {{"XDG_CONFIG_HOME", "c"}, {"XDG_STATE_HOME", "./s"}},
       home + "/.config/corvalith-bridge",
       home + "/.local/state/corvalith-bridge/bridge.log",
       home + "/Downloads/corvalith-bridge"},
      {"no HOME: the temporary folder",
       {{"HOME", std::nullopt}},
       tmp + "/corvalith-bridge",
       tmp + "/corvalith-bridge/bridge.log",
       tmp + "/corvalith-bridge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env({{"HOME", home},
                   {"TMPDIR", tmp},
                   {"XDG_CONFIG_HOME", std::nullopt},
                   {"XDG_STATE_HOME", std::nullopt}});
    for (const auto& [name, value] : c.env) env.set(name, value);
    EXPECT_EQ(configDir(), c.settings);
    EXPECT_EQ(userLogFile(configDir()), c.log);
    EXPECT_EQ(resolveDownloadDir(Config{}), c.downloads);
  }
}

TEST(XdgFolders, DownloadFolderFromUserDirs) {
  TempDir home;
  ScopedEnv env({{"HOME", home.path}, {"XDG_CONFIG_HOME", std::nullopt}});
  mkdir((home / ".config").c_str(), 0755);
  const std::string dirs = home / ".config/user-dirs.dirs";
  writeFile(dirs, "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Unduhan\"\n");
  EXPECT_EQ(resolveDownloadDir(Config{}), home / "Unduhan/corvalith-bridge");
  Config set;
  set.DownloadDir = "rel/dl";
  EXPECT_EQ(resolveDownloadDir(set), "rel/dl") << "download_dir is taken as written";

  // A file too large to be the user's list, or one that is no regular file, is not read.
  writeFile(dirs, std::string(70000, '#') + "\nXDG_DOWNLOAD_DIR=\"$HOME/Unduhan\"\n");
  EXPECT_EQ(resolveDownloadDir(Config{}), home / "Downloads/corvalith-bridge");
  unlink(dirs.c_str());
  TestFifo fifo(dirs, false);
  EXPECT_EQ(resolveDownloadDir(Config{}), home / "Downloads/corvalith-bridge");

  // The configuration home named by XDG_CONFIG_HOME holds the file.
  TempDir config;
  writeFile(config / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/srv/shared\"\n");
  env.set("XDG_CONFIG_HOME", config.path);
  EXPECT_EQ(resolveDownloadDir(Config{}), "/srv/shared/corvalith-bridge");
}

TEST(XdgFolders, DataDirs) {
  ScopedEnv env({{"XDG_DATA_DIRS", std::nullopt}});
  EXPECT_EQ(xdgDataDirs(), (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
  env.set("XDG_DATA_DIRS", "/a::rel:/var/lib/flatpak/exports/share/");
  EXPECT_EQ(xdgDataDirs(), (std::vector<std::string>{"/a", "/var/lib/flatpak/exports/share/"}));
  env.set("XDG_DATA_DIRS", "rel");
  EXPECT_EQ(xdgDataDirs(), (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
}

}  // namespace
