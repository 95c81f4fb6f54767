// Exec lines to argument vectors: one table of entries, held against the
// expansion and, where GIO is installed, against what the real `gio launch`
// starts for the same entry file (a recording probe in the Exec line), so
// that a GLib that reads Exec lines differently shows up here; and which
// call starts an entry.
#include "platform/freedesktop/exec_line_freedesktop.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probe_record.h"
#include "support.h"

namespace {

using Args = std::vector<std::string>;

// Folders and names with blanks and letters beyond ASCII, so that quoting
// shows. The marks stand for the case's paths: PLAIN and QUOTED are folders
// of probes (QUOTED needs quotes in Exec), FILE the model, DIR its folder,
// ENTRY the entry file.
struct Box {
  // Must stay the first member: the paths below are built from it by their initialisers, which run
  // in order of declaration, before the constructor's body creates the folders.
  TempDir dir;
  std::string plain = dir / "bin";
  std::string quoted = dir / "Programme für Ö";
  std::string models = dir / "Modelle für Ö";
  std::string apps = dir / "apps";
  std::string rec = dir / "rec";
  Box() {
    for (const std::string& d : {plain, quoted, models, apps, rec}) {
      std::filesystem::create_directories(d);
    }
  }
  // Puts the case's paths in place of the marks, one mark at a time in the order listed: "PLAIN/p"
  // becomes the path of "p" in the bin folder. Text put in for an earlier mark is still searched
  // for the later ones, so the box's own paths must not contain a mark's word.
  std::string fill(std::string text, const std::string& file, const std::string& entry) const {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"PLAIN", plain},
                                      {"QUOTED", quoted},
                                      {"FILE", file},
                                      {"DIR", models},
                                      {"ENTRY", entry}}) {
      // The search goes on behind the inserted value, so a value that holds its own mark cannot
      // make this loop endless.
      for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += value.size()) {
        text.replace(at, mark.size(), value);
      }
    }
    return text;
  }
};

// One row for both tests that walk the table. The members from gio on have defaults, so a row
// stops at the last one it changes; a row that sets file has to write out gio, icon and entryName
// before it, because the rows are filled by position.
struct Case {
  const char* name;
  std::string exec;                        // the value, string escapes undone
  Args want;                               // argv, argument zero first
  // Left empty, the real tool is expected to start exactly want.
  std::optional<Args> gio = std::nullopt;  // where `gio launch` starts otherwise
  std::string icon = "";
  std::string entryName = "Slicer";
  std::string file = "part 1.stl";  // in DIR
};

// Each row is run through expandExecLine and, where the tool is installed, through "gio launch" as
// well. A new row's program must therefore be named "p" or "flatpak", the two names under which
// the probe is linked and whose records are cleared between rows.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"%f", "PLAIN/p %f", {"PLAIN/p", "FILE"}},
      {"%F after an option", "PLAIN/p --new %F", {"PLAIN/p", "--new", "FILE"}},
      // The file as a path, as GIO gives a local file, never as a file:// URI.
      {"%u", "PLAIN/p %u", {"PLAIN/p", "FILE"}},
      {"%U", "PLAIN/p %U", {"PLAIN/p", "FILE"}},
      {"no file code: the file comes last", "PLAIN/p --x", {"PLAIN/p", "--x", "FILE"}},
      {"a quoted program path with blanks and non-ASCII letters",
       "\"QUOTED/p\" %f",
       {"QUOTED/p", "FILE"}},
      {"the escapes inside quotes",
       R"(PLAIN/p "a \"b\" \`c\` \$d \\e" %f)",
       {"PLAIN/p", "a \"b\" `c` $d \\e", "FILE"}},
      {"an empty quoted argument", "PLAIN/p \"\" %f", {"PLAIN/p", "", "FILE"}},
      {"runs of blanks", "PLAIN/p   a    %f  ", {"PLAIN/p", "a", "FILE"}},
      {"%%", "PLAIN/p 100%% %f", {"PLAIN/p", "100%", "FILE"}},
      {"%i with an Icon",
       "PLAIN/p %i %f",
       {"PLAIN/p", "--icon", "org.example.Slicer", "FILE"},
       std::nullopt,
       "org.example.Slicer"},
      {"%i without an Icon", "PLAIN/p %i %f", {"PLAIN/p", "FILE"}},
      {"%c: the name, with non-ASCII letters and a quote",
       "PLAIN/p --title %c %f",
       {"PLAIN/p", "--title", "Slicer für Ö's", "FILE"},
       std::nullopt,
       "",
       "Slicer für Ö's"},
      // gio launch reads the entry as a bare key file and knows no path for it.
      {"%k: the entry's own path",
       "PLAIN/p --entry %k %f",
       {"PLAIN/p", "--entry", "ENTRY", "FILE"},
       Args{"PLAIN/p", "--entry", "FILE"}},
      {"a field code inside an argument", "PLAIN/p --file=%f", {"PLAIN/p", "--file=FILE"}},
      {"a field code inside quotes keeps GIO's quotes",
       "PLAIN/p \"--file=%f\" \"%c\"",
       {"PLAIN/p", "--file='FILE'", "'Slicer'"}},
      {"Flathub's export: @@ %F @@",
       "flatpak run --branch=stable --arch=x86_64 --command=bambu-studio --file-forwarding "
       "com.bambulab.BambuStudio @@ %F @@",
       {"flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=bambu-studio",
        "--file-forwarding", "com.bambulab.BambuStudio", "@@", "FILE", "@@"}},
      {"Flathub's export: @@u %U @@",
       "flatpak run --branch=stable --arch=x86_64 --command=orca-slicer --file-forwarding "
       "com.orcaslicer.OrcaSlicer @@u %U @@",
       {"flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=orca-slicer",
        "--file-forwarding", "com.orcaslicer.OrcaSlicer", "@@u", "FILE", "@@"}},
      // GIO still expands %d and gives it the file, which leaves nothing for %f.
      {"deprecated codes expand to nothing",
       "PLAIN/p %d %D %n %N %v %m %f",
       {"PLAIN/p", "FILE"},
       Args{"PLAIN/p", "DIR"}},
      {"only the first file code gets the file", "PLAIN/p %f %U", {"PLAIN/p", "FILE"}},
      {"a file name that a shell would read",
       "PLAIN/p %f",
       {"PLAIN/p", "FILE"},
       std::nullopt,
       "",
       "Slicer",
       "it's \"a\" $b `c` \\d & e;.stl"},
  };
  return table;
}

DesktopEntry entryFor(const Box& box, const Case& c) {
  DesktopEntry e;
  e.File = box.apps + "/org.example.Slicer.desktop";
  // FILE and ENTRY are filled with nothing here, so an Exec value may use only the folder marks;
  // the file and the entry's path have to reach the arguments through field codes or as the added
  // last argument.
  e.Exec = box.fill(c.exec, "", "");
  e.Icon = c.icon;
  e.Name = c.entryName;
  return e;
}

// Fills each argument by itself, so a path with blanks stays within one argument: "--file=FILE" is
// still a single element once it holds "part 1.stl".
Args filled(const Box& box, const Args& args, const std::string& file, const std::string& entry) {
  Args out;
  for (const std::string& a : args) out.push_back(box.fill(a, file, entry));
  return out;
}

TEST(ExecLine, Expansion) {
  Box box;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const DesktopEntry e = entryFor(box, c);
    const std::string file = box.models + "/" + c.file;
    Result<Args> got = expandExecLine(e, file);
    // A refused line ends the whole test here, since there is no value to compare; a wrong vector
    // below is only recorded, and the next row still runs.
    ASSERT_TRUE(got.ok()) << got.error->message;
    EXPECT_EQ(got.value, filled(box, c.want, file, e.File));
  }
}

// The same entries as files, started by the real `gio launch` with the same
// file: what the probe was started with is the table's column.
TEST(ExecLine, AsGioLaunchStartsIt) {
  const char* gio = "/usr/bin/gio";
  if (access(gio, X_OK) != 0) GTEST_SKIP() << "GIO's gio tool is not installed";
  Box box;
  for (const std::string& folder : {box.plain, box.quoted}) {
    for (const char* name : {"p", "flatpak"}) {
      // Both names lead to the same probe. The "flatpak" rows name their program without a folder,
      // so it is looked up in PATH, where the box's folder comes first and the probe is found
      // before an installed flatpak.
      ASSERT_EQ(symlink(CORVALITH_LAUNCH_PROBE, (folder + "/" + name).c_str()), 0);
    }
  }
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const DesktopEntry e = entryFor(box, c);
    const std::string file = box.models + "/" + c.file;
    // Rows share names, so this file and the entry file below are written anew for each row, over
    // what the row before left there.
    writeFile(file, "solid\n");
    // The key file's own escape of "\", the only one these values need.
    std::string exec;
    // Reading the key file halves the backslashes again: "\\e" in the Exec value is written as
    // "\\\\e" and reaches the splitting into words as "\\e". Without this step the escapes inside
    // quotes would be used up before the line is split.
    for (char ch : e.Exec) exec += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    // The Icon line is left out for an empty icon, so that %i is tried on an entry that has no
    // such key and not on one with an empty value.
    writeFile(e.File, "[Desktop Entry]\nType=Application\nName=" + e.Name + "\nExec=" + exec +
                          "\n" + (e.Icon.empty() ? "" : "Icon=" + e.Icon + "\n"));
    // The rows share two record names. A record left by the row before would be found at once
    // below and compared in place of this row's.
    std::filesystem::remove(box.rec + "/p.rec");
    std::filesystem::remove(box.rec + "/flatpak.rec");
    RunOptions o;
    o.exe = gio;
    // The home, data and config folders lie in the box, so that the user's own desktop settings do
    // not affect the outcome, and the UTF-8 locale keeps the letters beyond ASCII in the paths
    // readable to the tool.
    o.env = {{"HOME", box.dir / "home"},
             {"XDG_DATA_HOME", box.dir / "data"},
             {"XDG_CONFIG_HOME", box.dir / "config"},
             {"XDG_DATA_DIRS", box.dir / "none"},
             {"PATH", box.plain + ":/usr/bin:/bin"},
             {"CORVALITH_PROBE_DIR", box.rec},
             {"LC_ALL", "C.UTF-8"},
             {"DISPLAY", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt},
             {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    RunResult r = runBridge({"launch", e.File, file}, o);
    // Status 0 tells only that the tool did its part. The program it started runs on its own and
    // may write its record later, which is why the record is waited for.
    ASSERT_EQ(r.status, 0) << r.err;
    // For the %k row this takes the gio column, in which the code has given no argument; for a row
    // without that column it takes want.
    const Args want = filled(box, c.gio.value_or(c.want), file, e.File);
    ProbeRecord rec = waitProbeRecord(box.rec + "/" +
                                      std::filesystem::path(want[0]).filename().string() + ".rec");
    ASSERT_TRUE(rec.found);
    // Argument zero is recorded apart from the rest and goes in front, as the table's vectors
    // begin with the program.
    Args got{rec.argv0};
    got.insert(got.end(), rec.args.begin(), rec.args.end());
    EXPECT_EQ(got, want);
  }
}

// The line is read from left to right and the first fault found is the one reported, so each row
// holds a single fault. In the row with the open quote, %f is still expanded within the quotes;
// only the end of the line shows that the quote was never closed.
TEST(ExecLine, LinesTheRulesRefuse) {
  struct Refused {
    const char* name;
    std::string exec;
    // What follows the fixed start of the message, which names the entry file; the test compares
    // the two joined, so a change of wording in expandExecLine has to be made here too.
    std::string reason;
    std::string file = "/m/part.stl";
  } refused[] = {
      {"nothing", "", "no program"},
      {"blanks only", "   ", "no program"},
      {"a quote left open", "p \"a %f", "a quote left open"},
      {"an ampersand", "p a&b %f", "\"&\" outside quotes"},
      {"single quotes", "p 'a b' %f", "\"'\" outside quotes"},
      {"a backslash", "p a\\ b %f", "\"\\\" outside quotes"},
      {"a variable", "p $HOME %f", "\"$\" outside quotes"},
      {"a tilde", "p ~/x %f", "\"~\" outside quotes"},
      {"a tab", "p\t%f", "\"\t\" outside quotes"},
      {"a hash", "p #x", "\"#\" outside quotes"},
      {"another escape inside quotes", "p \"a\\nb\" %f",
       "a backslash inside quotes before another character than \" ` $ \\"},
      {"an unknown field code", "p %z", "an unknown field code \"%z\""},
      {"a % at the end", "p %f %", "a \"%\" at the end"},
      {"a quoted field code whose file holds a quote", "p \"%f\"",
       "a field code inside quotes whose value holds '\"' or '\\'", "/m/a\"b.stl"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    DesktopEntry e;
    e.File = "/apps/x.desktop";
    e.Exec = c.exec;
    Result<Args> got = expandExecLine(e, c.file);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error->message, "Exec line of /apps/x.desktop: " + c.reason);
  }
}

// Which call starts an entry, by what it needs and what the desktop has.
TEST(ExecLine, EntryLaunchCall) {
  const std::string file = "/m/part.stl";
  // The D-Bus row expects the id taken from this path: the folder goes, then the 8 characters of
  // ".desktop", which leaves "org.example.Mine".
  const std::string entryFile = "/apps/org.example.Mine.desktop";
  struct Case {
    const char* name;
    bool dbus, terminal;
    std::string exec;
    // In the order Gio, GioLaunch: {true, false} is a gio without the launch command, and {} a
    // desktop without gio.
    EntryStarters have;
    // Filled by position as Program, Args, Folder, Direct. Rows for a desktop tool stop after
    // Args, so they also require an empty Folder and Direct unset.
    ProgramCall want;  // when error is ""
    std::string error = "";
  } cases[] = {
      {"a plain entry: its own line in its Path folder, whatever the tools",
       false,
       false,
       "/opt/s --new %F",
       {true, true},
       {"/opt/s", {"--new", file}, "/work", true}},
      {"a plain entry without GIO", false, false, "s %f", {}, {"s", {file}, "/work", true}},
      {"D-Bus activated: gio launch",
       true,
       false,
       "s %f",
       {true, true},
       {"gio", {"launch", entryFile, file}}},
      {"run in a terminal: gio launch",
       false,
       true,
       "s %f",
       {true, true},
       {"gio", {"launch", entryFile, file}}},
      {"a line the rules refuse: gio launch",
       false,
       false,
       "s 'a' %f",
       {true, true},
       {"gio", {"launch", entryFile, file}}},
      {"D-Bus activated, gio without launch: gapplication",
       true,
       false,
       "",
       {true, false},
       {"gapplication", {"launch", "org.example.Mine", file}}},
      {"run in a terminal, gio without launch",
       false,
       true,
       "s %f",
       {true, false},
       {},
       "start " + entryFile +
           ": an entry that runs in a terminal (Terminal=true) needs \"gio launch\", which GLib "
           "before 2.68 lacks"},
      {"a line the rules refuse, gio without launch",
       false,
       false,
       "s 'a' %f",
       {true, false},
       {},
       "Exec line of " + entryFile + ": \"'\" outside quotes"},
      {"D-Bus activated without GIO: xdg-open", true, false, "", {}, {"xdg-open", {file}}},
      {"a line the rules refuse without GIO: xdg-open",
       false,
       false,
       "s 'a' %f",
       {},
       {"xdg-open", {file}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopEntry e;
    e.File = entryFile;
    // Empty in two of the D-Bus rows. expandExecLine would refuse that as "no program", so their
    // success shows that such an entry's Exec line is not consulted.
    e.Exec = c.exec;
    // Set for each entry, so that the rows show it reaching the direct start and being left out of
    // the calls to the desktop's tools.
    e.WorkDir = "/work";
    e.DBusActivatable = c.dbus;
    e.Terminal = c.terminal;
    Result<ProgramCall> got = entryLaunchCall(e, file, c.have);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error->message, c.error);
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error->message;
    EXPECT_EQ(got.value.Program, c.want.Program);
    EXPECT_EQ(got.value.Args, c.want.Args);
    EXPECT_EQ(got.value.Folder, c.want.Folder);
    EXPECT_EQ(got.value.Direct, c.want.Direct);
  }
}

}  // namespace
