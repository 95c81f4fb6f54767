// Desktop entries as GIO reads them: one table of entry texts with what the
// reader makes of each, held, where GLib's tools are installed, against the
// real GIO: `gapplication list-actions <id>` finds an entry by its desktop id
// as g_desktop_app_info_new does (Hidden counts), and `gio launch <file>` loads
// it and starts its Exec line, here a probe that records its arguments and
// folder. A GLib that reads entries otherwise than this table says fails here.
#include "platform/freedesktop/desktop_entry_freedesktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "probe_record.h"
#include "support.h"

namespace {

using Args = std::vector<std::string>;

constexpr char kId[] = "org.example.Entry";

enum class Reads {
  kUsable,     // GIO loads and starts it
  kRefused,    // GIO does not load it
  kNoCommand,  // GIO loads it but cannot start it: no readable Exec line
};

struct Row {
  const char* name;
  std::string text;  // "@P@" stands for the probe's path, "@D@" for a folder of the test's
  Reads reads = Reads::kUsable;
  std::string exec{}, workDir{}, label{};  // Exec, Path and Name as read, for a usable entry
  bool hidden = false;
  // GLib before 2.79 keeps an unknown escape as it stands, so there it starts
  // the entry this table reads as having no command.
  bool olderGlibStarts = false;
};

const std::string kHead = "[Desktop Entry]\nType=Application\n";

std::vector<Row> rows() {
  return {
      {"plain", kHead + "Name=Plain\nExec=@P@ %c\n", Reads::kUsable, "@P@ %c", "", "Plain"},
      {"comments, blank lines and blanks around = and the group",
       "# made by hand\n\n  [Desktop Entry]  \n\tType\t=\tApplication\n Exec = @P@ %c\n"
       "Name = Spaced\n",
       Reads::kUsable, "@P@ %c", "", "Spaced"},
      {"blanks at the end of a value stay", kHead + "Name=Trailing  \nExec=@P@ %c  \n",
       Reads::kUsable, "@P@ %c  ", "", "Trailing  "},
      {"CRLF lines: one CR goes, a second stays",
       "[Desktop Entry]\r\nType=Application\r\nName=Cr\r\r\nExec=@P@ %c\r\n", Reads::kUsable,
       "@P@ %c", "", "Cr\r"},
      {"the last of a repeated key wins", kHead + "Exec=/nonexistent/slicer\nExec=@P@ %c\nName=L\n",
       Reads::kUsable, "@P@ %c", "", "L"},
      {"a repeated group adds to the first",
       kHead + "Name=Merged\n[Other]\nExec=/nonexistent/slicer\n[Desktop Entry]\nExec=@P@ %c\n",
       Reads::kUsable, "@P@ %c", "", "Merged"},
      {"string escapes undone", kHead + "Name=Tab\\tName\nExec=@P@ a\\sb\\tc %c\n", Reads::kUsable,
       "@P@ a b\tc %c", "", "Tab\tName"},
      {"the program through PATH, quoted", kHead + "Name=Q\nExec=\"corvalith-probe\" %c\n",
       Reads::kUsable, "\"corvalith-probe\" %c", "", "Q"},
      {"Encoding=UTF-8 in any case", kHead + "Encoding=utf-8\nName=E\nExec=@P@ %c\n",
       Reads::kUsable, "@P@ %c", "", "E"},
      {"a comment after the program", kHead + "Name=C\nExec=@P@ %c #more\n", Reads::kUsable,
       "@P@ %c #more", "", "C"},
      {"Path", kHead + "Name=P\nExec=@P@ %c\nPath=@D@\n", Reads::kUsable, "@P@ %c", "@D@", "P"},
      {"Path not UTF-8 is no Path", kHead + "Name=P\nExec=@P@ %c\nPath=/tmp/\xff\n", Reads::kUsable,
       "@P@ %c", "", "P"},
      {"TryExec found", kHead + "Name=T\nExec=@P@ %c\nTryExec=@P@\n", Reads::kUsable, "@P@ %c", "",
       "T"},
      {"TryExec empty", kHead + "Name=T\nExec=@P@ %c\nTryExec=\n", Reads::kUsable, "@P@ %c", "",
       "T"},
      {"TryExec not UTF-8 is no TryExec", kHead + "Name=T\nExec=@P@ %c\nTryExec=/no/\xff\n",
       Reads::kUsable, "@P@ %c", "", "T"},
      {"the user's language (LANG=de_DE.UTF-8)",
       kHead + "Name=Model\nName[fr]=Modèle\nName[de]=Modell\nExec=@P@ %c\n", Reads::kUsable,
       "@P@ %c", "", "Modell"},
      {"de_DE before de", kHead + "Name=M\nName[de]=Land\nName[de_DE]=Deutschland\nExec=@P@ %c\n",
       Reads::kUsable, "@P@ %c", "", "Deutschland"},
      {"a translation not UTF-8 is passed over",
       kHead + "Name=Plain\nName[de_DE]=\xff\nName[DE]=Groß\nExec=@P@ %c\n", Reads::kUsable,
       "@P@ %c", "", "Plain"},
      {"Hidden=true", kHead + "Name=H\nExec=@P@ %c\nHidden=true\n", Reads::kUsable, "@P@ %c", "",
       "H", true},
      {"Hidden=1 with blanks after it", kHead + "Name=H\nExec=@P@ %c\nHidden=1 \n", Reads::kUsable,
       "@P@ %c", "", "H", true},
      {"Hidden=True is no boolean", kHead + "Name=H\nExec=@P@ %c\nHidden=True\n", Reads::kUsable,
       "@P@ %c", "", "H"},
      {"Hidden in another group", kHead + "Name=H\nExec=@P@ %c\n[Desktop Action x]\nHidden=true\n",
       Reads::kUsable, "@P@ %c", "", "H"},
      {"DBusActivatable without Exec", kHead + "Name=D\nDBusActivatable=true\n", Reads::kUsable, "",
       "", "D"},

      {"no Type", "[Desktop Entry]\nName=N\nExec=@P@\n", Reads::kRefused},
      {"Type=Link", "[Desktop Entry]\nType=Link\nExec=@P@\n", Reads::kRefused},
      {"Type with a blank after it", "[Desktop Entry]\nType=Application \nExec=@P@\n",
       Reads::kRefused},
      {"Type not UTF-8", "[Desktop Entry]\nType=Application\xff\nExec=@P@\n", Reads::kRefused},
      {"another group first", "[Other]\na=b\n" + kHead + "Exec=@P@\n", Reads::kRefused},
      {"a key before the first group", "Exec=@P@\n" + kHead, Reads::kRefused},
      {"a line of no kind", kHead + "Exec=@P@\nnonsense\n", Reads::kRefused},
      {"a locale that is no locale", kHead + "Exec=@P@\nName[x y]=z\n", Reads::kRefused},
      {"a key beginning with [", kHead + "Exec=@P@\n[x=y\n", Reads::kRefused},
      {"another encoding", "[Desktop Entry]\nEncoding=Legacy-Mixed\nType=Application\nExec=@P@\n",
       Reads::kRefused},
      {"TryExec missing", kHead + "Exec=@P@\nTryExec=/nonexistent/slicer\n", Reads::kRefused},
      {"TryExec not on PATH", kHead + "Exec=@P@\nTryExec=no-such-slicer-here\n", Reads::kRefused},
      {"TryExec a folder", kHead + "Exec=@P@\nTryExec=@D@\n", Reads::kRefused},
      {"the Exec program missing (an AppImage since deleted)",
       kHead + "Exec=/nonexistent/Slicer.AppImage %F\n", Reads::kRefused},
      {"the Exec program not on PATH", kHead + "Exec=no-such-slicer-here %F\n", Reads::kRefused},
      {"a field code as the program", kHead + "Exec=%f\n", Reads::kRefused},
      {"an open quote", kHead + "Exec=@P@ \"a\n", Reads::kRefused},
      {"a backslash at the end of the command line", kHead + "Exec=@P@ \\\\\n", Reads::kRefused},
      {"all comment", kHead + "Exec=#@P@\n", Reads::kRefused},
      {"a # at the very end", kHead + "Exec=@P@ #\n", Reads::kRefused},
      {"only a blank", kHead + "Exec=\\s\n", Reads::kRefused},

      {"no Exec", kHead + "Name=N\n", Reads::kNoCommand},
      {"Exec empty", kHead + "Name=N\nExec=\n", Reads::kNoCommand},
      {"Exec not UTF-8", kHead + "Name=N\nExec=@P@ \xff\n", Reads::kNoCommand},
      {"an unknown escape", kHead + "Name=N\nExec=@P@ a\\xb\n", Reads::kNoCommand, "", "", "",
       false, true},
      {"an escape at the end of the value", kHead + "Name=N\nExec=@P@ %c\\\n", Reads::kNoCommand,
       "", "", "", false, true},
  };
}

std::string fill(std::string text, const std::string& probe, const std::string& folder) {
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"@P@", probe}, {"@D@", folder}}) {
    for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += value.size()) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

// The test's desktop: the probe on PATH, a data home with the entry, a folder
// for Path, and the user's language.
struct Box {
  TempDir dir;
  std::string bin = dir / "bin", rec = dir / "rec", apps = dir / "data/applications",
              folder = dir / "folder", probe = bin + "/corvalith-probe";
  std::string entry = apps + "/" + kId + ".desktop";
  Box() {
    for (const std::string& d : {bin, rec, apps, folder, dir / "home"}) {
      std::filesystem::create_directories(d);
    }
    EXPECT_EQ(symlink(CORVALITH_LAUNCH_PROBE, probe.c_str()), 0);
  }
  EnvChanges env() const {
    return {{"HOME", dir / "home"},
            {"XDG_DATA_HOME", dir / "data"},
            {"XDG_DATA_DIRS", dir / "none"},
            {"XDG_CONFIG_HOME", dir / "config"},
            {"PATH", bin + ":/usr/bin:/bin"},
            {"CORVALITH_PROBE_DIR", rec},
            {"LANG", "de_DE.UTF-8"},
            {"LANGUAGE", std::nullopt},
            {"LC_ALL", std::nullopt},
            {"LC_MESSAGES", std::nullopt},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
  }
};

TEST(DesktopEntryReader, TheTable) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    Box box;
    writeFile(box.entry, fill(row.text, box.probe, box.folder));
    ScopedEnv env(box.env());
    Result<DesktopEntry> got = readDesktopEntry(box.entry);
    ASSERT_EQ(got.ok(), row.reads == Reads::kUsable) << (got.ok() ? "" : got.error->message);
    if (!got.ok()) continue;
    EXPECT_EQ(got.value.File, box.entry);
    EXPECT_EQ(got.value.Exec, fill(row.exec, box.probe, box.folder));
    EXPECT_EQ(got.value.WorkDir, fill(row.workDir, box.probe, box.folder));
    EXPECT_EQ(got.value.Name, row.label);
    EXPECT_EQ(got.value.Hidden, row.hidden);
  }
}

// The other keys the record holds, and the languages GLib tries.
TEST(DesktopEntryReader, FlagsIconAndLanguages) {
  Box box;
  writeFile(box.entry, kHead +
                           "Exec=sh\nIcon=slicer\nIcon[sr@latin]=latin\nTerminal=true\n"
                           "DBusActivatable=1\nName=C\nName[sr@latin]=L\nName[sr_RS]=R\n"
                           "Name[fr]=F\n");
  struct Case {
    EnvChanges env;
    std::string name, icon;
  } cases[] = {
      {{{"LANG", "sr_RS.UTF-8@latin"}}, "L", "latin"},
      {{{"LANG", "sr_RS.UTF-8"}}, "R", "slicer"},
      {{{"LANGUAGE", "fr:sr_RS"}, {"LANG", "sr_RS.UTF-8"}}, "F", "slicer"},
      {{{"LC_ALL", "sr_RS"}, {"LC_MESSAGES", "fr"}}, "R", "slicer"},
      {{{"LC_MESSAGES", "fr"}, {"LANG", "sr_RS"}}, "F", "slicer"},
      {{}, "C", "slicer"},
  };
  for (const Case& c : cases) {
    ScopedEnv env({{"PATH", "/usr/bin:/bin"},
                   {"LANGUAGE", std::nullopt},
                   {"LC_ALL", std::nullopt},
                   {"LC_MESSAGES", std::nullopt},
                   {"LANG", std::nullopt}});
    for (const auto& [name, value] : c.env) env.set(name, value);
    Result<DesktopEntry> got = readDesktopEntry(box.entry);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value.Name, c.name);
    EXPECT_EQ(got.value.Icon, c.icon);
    EXPECT_TRUE(got.value.Terminal);
    EXPECT_TRUE(got.value.DBusActivatable);
  }
}

// Only a regular file is read: a FIFO would hang the reader (GIO itself waits
// on one), a folder is no entry.
TEST(DesktopEntryReader, OnlyRegularFiles) {
  Box box;
  TestFifo fifo(box.apps + "/fifo.desktop", false);
  EXPECT_FALSE(readDesktopEntry(fifo.path).ok());
  EXPECT_FALSE(readDesktopEntry(box.folder).ok());
  EXPECT_FALSE(readDesktopEntry(box.apps + "/missing.desktop").ok());
  // A link to an entry is read as the entry.
  writeFile(box.entry, kHead + "Exec=sh\n");
  ASSERT_EQ(symlink(box.entry.c_str(), (box.apps + "/link.desktop").c_str()), 0);
  EXPECT_TRUE(readDesktopEntry(box.apps + "/link.desktop").ok());
}

// The program test of TryExec and of Exec's first word.
TEST(DesktopEntryReader, ProgramInstalled) {
  Box box;
  writeFile(box.folder + "/not-executable", "#!/bin/sh\n");
  makeExecutable(box.dir / "planted", "#!/bin/sh\n");
  ScopedEnv env({{"PATH", box.bin + "::/usr/bin:/bin"}});
  struct Case {
    std::string program;
    bool want;
  } cases[] = {
      {"corvalith-probe", true},
      {box.probe, true},
      {"sh", true},
      {box.folder, false},
      {box.folder + "/not-executable", false},
      {"no-such-slicer-here", false},
      // A relative path depends on the folder this process happens to be in.
      {"bin/corvalith-probe", false},
      {"./corvalith-probe", false},
      // Found only through PATH's empty element, the current folder.
      {"planted", false},
  };
  ASSERT_EQ(chdir(box.dir.path.c_str()), 0);
  for (const Case& c : cases) EXPECT_EQ(desktopProgramInstalled(c.program), c.want) << c.program;
  ASSERT_EQ(chdir("/"), 0);
}

// The same table against the real GIO.
TEST(DesktopEntryReader, AgreesWithGio) {
  const char* gio = "/usr/bin/gio";
  const char* gapplication = "/usr/bin/gapplication";
  if (access(gio, X_OK) != 0 || access(gapplication, X_OK) != 0) {
    GTEST_SKIP() << "GLib's gio and gapplication tools are not installed";
  }
  RunOptions version;
  version.exe = gio;
  RunResult v = runBridge({"version"}, version);
  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(v.out.c_str(), "%d.%d", &major, &minor), 2) << v.out;
  const bool olderGlib = major == 2 && minor < 79;

  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    Box box;
    writeFile(box.entry, fill(row.text, box.probe, box.folder));
    RunOptions o;
    o.env = box.env();
    o.cwd = box.dir.path;
    o.deadlineMs = 10000;
    const bool starts = row.reads == Reads::kUsable || (olderGlib && row.olderGlibStarts);
    const bool loads = starts || row.reads == Reads::kNoCommand;

    o.exe = gapplication;
    RunResult byId = runBridge({"list-actions", kId}, o);
    EXPECT_EQ(byId.status == 0, loads && !row.hidden) << byId.err;

    // DBusActivatable without Exec: gio launch reads a file as no id, so it
    // has no way to start that entry; the desktop starts it by its id.
    if (row.reads == Reads::kUsable && row.exec.empty()) continue;
    o.exe = gio;
    RunResult launched = runBridge({"launch", box.entry}, o);
    EXPECT_EQ(launched.status == 0, starts) << launched.err;
    if (row.reads != Reads::kUsable) continue;
    ProbeRecord rec = waitProbeRecord(box.rec + "/corvalith-probe.rec", 5000);
    ASSERT_TRUE(rec.found);
    // The arguments GIO gave: what the Exec line read here says, its words
    // split at blanks, after the program, with %c the Name read here.
    Args want;
    const std::string exec = fill(row.exec, box.probe, box.folder);
    for (size_t i = 0; i < exec.size();) {
      size_t end = exec.find_first_of(" \t\n", i);
      if (end == std::string::npos) end = exec.size();
      std::string word = exec.substr(i, end - i);
      i = end + 1;
      if (word.empty()) continue;
      if (word[0] == '#') break;
      want.push_back(word == "%c" ? row.label : word);
    }
    want.erase(want.begin());
    EXPECT_EQ(rec.args, want);
    EXPECT_EQ(rec.cwd,
              std::filesystem::canonical(row.workDir.empty() ? box.dir.path : box.folder).string());
  }
}

}  // namespace
