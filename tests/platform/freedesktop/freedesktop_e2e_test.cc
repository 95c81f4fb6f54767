// End-to-end runs of the freedesktop build with a HOME and XDG folders of the
// test's own, headless (no display, no session bus): `--install` with fake
// registration tools on PATH, and links handed to the default application or
// to slicers found as desktop entries, started by their own Exec lines or by
// GIO's real `gio launch` where it is installed, with recording probes in
// their Exec lines; how `gio` and `xdg-open` ending tells the request's
// outcome, with fake brokers; and a fake `gio` without `launch`.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fake_broker.h"
#include "http_server.h"
#include "probe_record.h"
#include "support.h"
#include "text.h"

namespace {

using Args = std::vector<std::string>;

const char kFollowUp[] = "You can now use \"Open in Bambu Studio\" from Corvalith.\n";

void makeDirs(const std::string& path) {
  std::filesystem::create_directories(path);
}

// A home with XDG folders and a PATH folder of its own; no display, no bus.
struct Desktop {
  TempDir dir;
  std::string home = dir / "home dir%";
  std::string bin = dir / "bin", rec = dir / "rec", system = dir / "system";
  Desktop() {
    for (const std::string& d : {home, bin, rec, system}) makeDirs(d);
  }
  RunOptions options() const {
    RunOptions o;
    o.env = {{"HOME", home},
             {"PATH", bin},
             {"TMPDIR", dir.path},
             {"XDG_DATA_DIRS", system},
             {"CORVALITH_PROBE_DIR", rec},
             {"XDG_CONFIG_HOME", std::nullopt},
             {"XDG_DATA_HOME", std::nullopt},
             {"XDG_STATE_HOME", std::nullopt},
             {"DISPLAY", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt},
             {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    return o;
  }
  // A shell script on PATH that appends its arguments, one per line, to
  // rec/<name>, after a pause: an installer that did not wait for it would be
  // seen to have ended before the record was written.
  void recorder(const std::string& name) const {
    makeExecutable(bin + "/" + name,
                   "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do echo \"$a\"; done >> '" + rec + "/" +
                       name + "'\n");
  }
  void probe(const std::string& path) const {
    ASSERT_EQ(symlink(CORVALITH_LAUNCH_PROBE, path.c_str()), 0) << path;
  }
  // An entry that the program cannot start itself: D-Bus activated, with no
  // Exec line (GIO loads such an entry).
  std::string activatableEntry(const std::string& name) const {
    const std::string path = dir / name;
    makeDirs(std::filesystem::path(path).parent_path().string());
    writeFile(path, "[Desktop Entry]\nType=Application\nName=Mine\nDBusActivatable=true\n");
    return path;
  }
  std::string log() const { return home + "/.local/state/corvalith-bridge/bridge.log"; }
  std::string downloads() const { return home + "/Downloads/corvalith-bridge"; }
};

TEST(FreedesktopInstall, EntryIconExecutableAndRegistration) {
  Desktop d;
  for (const char* tool : {"gio", "xdg-mime", "update-desktop-database"}) d.recorder(tool);
  const std::string exe = d.home + "/.local/bin/corvalith-bridge";
  const std::string apps = d.home + "/.local/share/applications";
  const std::string entry = apps + "/corvalith-bridge.desktop";
  const std::string icon = d.home + "/.local/share/icons/hicolor/256x256/apps/corvalith-bridge.png";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first install" : "second install");
    RunResult r = runBridge({"--install"}, d.options());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Installed Corvalith Bridge at " + exe + "\n" + kFollowUp);
    EXPECT_EQ(readFile(exe), readFile(bridgeExe()));
    struct stat st;
    ASSERT_EQ(stat(exe.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // The home's blank and "%" are quoted and escaped by the Desktop Entry rules.
    EXPECT_EQ(readFile(entry),
              "[Desktop Entry]\nType=Application\nName=Corvalith Bridge\n"
              "Exec=\"" +
                  d.home.substr(0, d.home.size() - 1) +
                  "%%/.local/bin/corvalith-bridge\" %u\n"
                  "Icon=corvalith-bridge\nMimeType=x-scheme-handler/corvalith;\n"
                  "NoDisplay=true\nTerminal=false\n");
    EXPECT_EQ(readFile(icon).substr(0, 8), "\x89PNG\r\n\x1a\n");
    // One entry, whatever the number of installs; nothing left beside it.
    Args names;
    for (const auto& e : std::filesystem::directory_iterator(apps)) {
      names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, Args{"corvalith-bridge.desktop"});
  }
  // gio is there, so xdg-mime is never asked; each tool ran once per install.
  EXPECT_EQ(readLines(d.rec + "/gio"),
            (Args{"mime", "x-scheme-handler/corvalith", "corvalith-bridge.desktop", "mime",
                  "x-scheme-handler/corvalith", "corvalith-bridge.desktop"}));
  EXPECT_FALSE(present(d.rec + "/xdg-mime"));
  EXPECT_EQ(readLines(d.rec + "/update-desktop-database"), (Args{apps, apps}));
}

TEST(FreedesktopInstall, DataHomeAndFallbackTools) {
  Desktop d;
  d.recorder("xdg-mime");
  TempDir data;
  RunOptions o = d.options();
  o.env["XDG_DATA_HOME"] = data.path;
  RunResult r = runBridge({"--install"}, o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(present(data / "applications/corvalith-bridge.desktop"));
  EXPECT_TRUE(present(data / "icons/hicolor/256x256/apps/corvalith-bridge.png"));
  EXPECT_EQ(readLines(d.rec + "/xdg-mime"),
            (Args{"default", "corvalith-bridge.desktop", "x-scheme-handler/corvalith"}));

  // No tool at all: the entry alone, and still a success.
  Desktop bare;
  r = runBridge({"--install"}, bare.options());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(present(bare.home + "/.local/share/applications/corvalith-bridge.desktop"));
}

TEST(FreedesktopInstall, Failures) {
  Desktop d;
  RunOptions o = d.options();
  o.env["HOME"] = std::nullopt;
  RunResult r = runBridge({"--install"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Install failed: resolve home dir: $HOME is not defined\n");

  // A relative HOME would give a relative Exec line; nothing is written.
  o = d.options();
  o.env["HOME"] = "home";
  o.cwd = d.dir.path;
  r = runBridge({"--install"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Install failed: resolve home dir: $HOME is not an absolute path\n");
  EXPECT_FALSE(present(d.dir / "home"));
  // Nor does the uninstaller remove files under the folder it started in.
  const std::string planted = d.dir / "home/.local/bin/corvalith-bridge";
  makeDirs(d.dir / "home/.local/bin");
  writeFile(planted, "not ours");
  r = runBridge({"--uninstall"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Uninstall failed: resolve home dir: $HOME is not an absolute path\n");
  EXPECT_EQ(readFile(planted), "not ours");

  // A file where the applications folder belongs.
  o = d.options();
  makeDirs(d.home + "/.local/share");
  writeFile(d.home + "/.local/share/applications", "");
  r = runBridge({"--install"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Install failed: create applications dir: mkdir " + d.home +
                       "/.local/share/applications: Not a directory\n");
}

// The written entry passes Debian's validator, with a home that needs quoting.
TEST(FreedesktopInstall, EntryPassesDesktopFileValidate) {
  const char* validator = "/usr/bin/desktop-file-validate";
  if (access(validator, X_OK) != 0) GTEST_SKIP() << "desktop-file-validate is not installed";
  Desktop d;
  d.home = d.dir / "a \"b\" \\c $d";
  makeDirs(d.home);
  RunResult r = runBridge({"--install"}, d.options());
  ASSERT_EQ(r.status, 0) << r.out;
  RunOptions check;
  check.exe = validator;
  RunResult v = runBridge({d.home + "/.local/share/applications/corvalith-bridge.desktop"}, check);
  EXPECT_EQ(v.status, 0) << v.out << v.err;
  EXPECT_EQ(v.out + v.err, "");
}

struct Served {
  std::string model = "solid part\nendsolid part\n";
  TestHttpServer server;
  Served() { server.route("/models/part.stl", ScriptedResponse{.body = model}); }
  std::string link(const std::string& slicer) const {
    std::string l = "corvalith://open?url=" + server.url("/models/part.stl");
    return slicer.empty() ? l : l + "&slicer=" + slicer;
  }
};

TEST(FreedesktopHandoff, DefaultApplication) {
  Served s;
  struct Case {
    const char* name;
    Args onPath;  // probes on PATH
    std::string program;
    Args args;
    std::string error;  // the log's error line, or ""
  } cases[] = {
      {"gio open", {"gio", "xdg-open"}, "gio", {"open", "FILE"}, ""},
      {"xdg-open without GIO", {"xdg-open"}, "xdg-open", {"FILE"}, ""},
      {"neither", {}, "", {}, "error: exec: \"xdg-open\": executable file not found in $PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop d;
    for (const std::string& p : c.onPath) d.probe(d.bin + "/" + p);
    RunResult r = runBridge({s.link("")}, d.options());
    EXPECT_EQ(r.status, 0);
    const std::string file = d.downloads() + "/part.stl";
    EXPECT_EQ(readFile(file), s.model);
    Args want{"open request slicer= url=" + s.server.url("/models/part.stl") + " filename=part.stl",
              "saved " + file};
    if (!c.error.empty()) want.push_back(c.error);
    EXPECT_EQ(logMessages(d.log()), want);
    if (c.program.empty()) continue;
    ProbeRecord rec = waitProbeRecord(d.rec + "/" + c.program + ".rec");
    ASSERT_TRUE(rec.found);
    EXPECT_EQ(rec.argv0, c.program);
    Args args;
    for (const std::string& a : c.args) args.push_back(a == "FILE" ? file : a);
    EXPECT_EQ(rec.args, args);
    // The broker's messages go to a file of its own; nothing else of ours comes with it.
    EXPECT_EQ(rec.fds, (Args{"0 null r", "1 null w", "2 other rw"}));
  }
}

// Configured commands as on macOS, with probes for every program on PATH.
TEST(FreedesktopHandoff, ConfiguredCommands) {
  Served s;
  struct Case {
    const char* name;
    std::string command;
    Args onPath;
    std::string program;
    Args args;
  } cases[] = {
      {"bundle through open -a",
       "/opt/My Slicer.app",
       {"open", "gio"},
       "open",
       {"-a", "/opt/My Slicer.app", "FILE"}},
      {"plain program", "slice", {"slice", "gio"}, "slice", {"FILE"}},
      {"desktop entry without GIO: xdg-open", "ENTRY", {"xdg-open"}, "xdg-open", {"FILE"}},
      // gio takes no "--": the entry goes to it as an absolute path, so one
      // named by a relative path that reads as an option is none.
      {"entry path beginning with a dash",
       "-d/x.desktop",
       {"gio"},
       "gio",
       {"launch", "ENTRY", "FILE"}},
      // A desktop id is looked up in the applications folders only; gio would
      // take it for a file of the working folder, where one is planted here.
      {"desktop id with no entry: the default application",
       "org.example.Planted.desktop",
       {"gio"},
       "gio",
       {"open", "FILE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop d;
    for (const std::string& p : c.onPath) d.probe(d.bin + "/" + p);
    const std::string entry = d.activatableEntry(c.command == "ENTRY" ? "my.desktop" : c.command);
    const std::string command = c.command == "ENTRY" ? entry : c.command;
    RunOptions o = d.options();
    o.cwd = d.dir.path;
    writeFile(d.dir / "org.example.Planted.desktop",
              "[Desktop Entry]\nType=Application\nName=P\nExec=" + d.bin + "/gio %f\n");
    o.env["CORVALITH_SLICER_FANCY"] = command;
    RunResult r = runBridge({s.link("fancy")}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(logMessages(d.log()).back(), "launch slicer command=" + command + " args=[]");
    ProbeRecord rec = waitProbeRecord(d.rec + "/" + c.program + ".rec");
    ASSERT_TRUE(rec.found);
    Args args;
    for (const std::string& a : c.args)
      args.push_back(a == "FILE" ? d.downloads() + "/part.stl" : a == "ENTRY" ? entry : a);
    EXPECT_EQ(rec.args, args);
  }
}

// Where a configured slicer gives way to the default application (no GIO to
// start its entry, or no entry of its id), that application is still handed
// models only: a .jar is kept and the link fails, as without a slicer.
TEST(FreedesktopHandoff, DefaultApplicationOfAConfiguredSlicerOpensModelsOnly) {
  Served s;
  s.server.route("/models/x.jar", ScriptedResponse{.body = "PK"});
  const std::string link =
      "corvalith://open?url=" + s.server.url("/models/x.jar") + "&slicer=fancy";
  struct Case {
    const char* name;
    std::string command;  // "ENTRY": a D-Bus activated entry of the test's own
    Args onPath;
  } cases[] = {
      {"desktop entry without GIO", "ENTRY", {"xdg-open"}},
      {"desktop id with no entry", "org.example.Missing.desktop", {"gio"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop d;
    for (const std::string& p : c.onPath) d.probe(d.bin + "/" + p);
    const std::string command = c.command == "ENTRY" ? d.activatableEntry("my.desktop") : c.command;
    RunOptions o = d.options();
    o.env["CORVALITH_SLICER_FANCY"] = command;
    RunResult r = runBridge({link}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(logMessages(d.log()).back(),
              "error: open: not a model file: " + d.downloads() + "/x.jar");
    EXPECT_EQ(readFile(d.downloads() + "/x.jar"), "PK");
    for (const std::string& p : c.onPath) EXPECT_FALSE(present(d.rec + "/" + p + ".rec")) << p;
  }
}

// `gio open`, `gio launch` and `xdg-open` are waited for: a failure is the
// request's error, logged as every error is, with the file kept; the slicer
// that a broker starts writes on undisturbed. (The wait's limit is tried on
// the bundle platform, with the same launcher.)
TEST(FreedesktopHandoff, BrokerOutcomes) {
  Served s;
  const std::string killed = "killed by signal " + std::to_string(SIGKILL);
  struct Case {
    const char* name;
    std::string gio, xdgOpen;  // the fakes' scripts; "" leaves one off PATH
    std::string command;       // the configured slicer command, or "" for the default
    bool startsSlicer;
    std::string error;  // the log's error line ("FILE" is the download), or ""
  } cases[] = {
      {"gio open: the first line of its message",
       "echo \"gio: file://$2: Failed to find default application for content type "
       "\xe2\x80\x98model/stl\xe2\x80\x99\" >&2; echo 'second line' >&2; exit 2",
       "exit 0", "", false,
       "error: open: gio: gio: file://FILE: Failed to find default application for content type "
       "\xe2\x80\x98model/stl\xe2\x80\x99"},
      {"gio open dies by a signal", "kill -KILL $$", "", "", false, "error: open: gio: " + killed},
      {"xdg-open without GIO: its message", "",
       "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", "", false,
       "error: open: xdg-open: xdg-open: no method available for opening 'FILE'"},
      {"xdg-open fails silently", "", "exit 4", "", false, "error: open: xdg-open: exit status 4"},
      {"gio launch of a desktop entry: its message",
       "echo \"gio: Unable to launch application $2\" >&2; exit 1", "", "ENTRY", false,
       "error: open: gio: gio: Unable to launch application ENTRY"},
      {"desktop entry through xdg-open, which dies", "", "kill -KILL $$", "ENTRY", false,
       "error: open: xdg-open: " + killed},
      {"gio open succeeds, its slicer writing on", "exit 0", "", "", true, ""},
      {"gio launch succeeds, its slicer writing on", "exit 0", "", "ENTRY", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop d;
    BrokerFakes fakes(d.dir.path);
    const std::string slicer = c.startsSlicer ? fakes.startSlicer() : "";
    // A gio that has `launch`, as GLib 2.68 and later.
    if (!c.gio.empty())
      writeBroker(d.bin + "/gio", "[ \"$1\" = help ] && exit 0\n" + slicer + c.gio);
    if (!c.xdgOpen.empty()) writeBroker(d.bin + "/xdg-open", slicer + c.xdgOpen);
    const std::string command = c.command == "ENTRY" ? d.activatableEntry("my.desktop") : c.command;
    RunOptions o = d.options();
    o.env["CORVALITH_SLICER_FANCY"] = command;
    RunResult r = runBridge({s.link(command.empty() ? "" : "fancy")}, o);
    EXPECT_EQ(r.status, 0);
    const std::string file = d.downloads() + "/part.stl";
    EXPECT_EQ(readFile(file), s.model);
    Args want{"open request slicer=" + std::string(c.command.empty() ? "" : "fancy") +
                  " url=" + s.server.url("/models/part.stl") + " filename=part.stl",
              "saved " + file};
    if (!c.command.empty()) want.push_back("launch slicer command=" + command + " args=[]");
    if (!c.error.empty()) {
      std::string line = c.error;
      if (size_t at = line.find("FILE"); at != std::string::npos) line.replace(at, 4, file);
      if (size_t at = line.find("ENTRY"); at != std::string::npos) line.replace(at, 5, command);
      want.push_back(line);
    }
    EXPECT_EQ(logMessages(d.log()), want);
    fakes.letGo();
    if (c.startsSlicer) {
      EXPECT_TRUE(BrokerFakes::noted(fakes.slicerDone)) << "the slicer was harmed";
    }
  }
}

// Slicers found as desktop entries (in their folders, with the real `gio` on
// PATH) and started by their Exec lines.
TEST(FreedesktopHandoff, SlicerThroughItsDesktopEntry) {
  const char* gio = "/usr/bin/gio";
  if (access(gio, X_OK) != 0) GTEST_SKIP() << "GIO's gio tool is not installed";
  Served s;
  struct Case {
    const char* name;
    std::string slicer;
    // Entries to write: folder ("HOME" for the data home, "SYSTEM" for
    // XDG_DATA_DIRS), file name, Exec line ("PROBE/<name>" runs a probe).
    std::vector<std::array<std::string, 3>> entries;
    std::string config;   // config.json, or ""
    std::string command;  // the logged command
    std::string program;  // the probe expected to run
    Args args;
  } cases[] = {
      {"native entry in the system folder",
       "PrusaSlicer",
       {{"SYSTEM", "PrusaSlicer.desktop", "PROBE/prusa-slicer %F"}},
       "",
       "SYSTEM/applications/PrusaSlicer.desktop",
       "prusa-slicer",
       {"FILE"}},
      {"Flathub id first, the user's folder before the system's",
       "prusaslicer",
       {{"SYSTEM", "PrusaSlicer.desktop", "PROBE/native %F"},
        {"SYSTEM", "com.prusa3d.PrusaSlicer.desktop", "PROBE/system %F"},
        {"HOME", "com.prusa3d.PrusaSlicer.desktop", "PROBE/user %F"}},
       "",
       "HOME/applications/com.prusa3d.PrusaSlicer.desktop",
       "user",
       {"FILE"}},
      {"older OrcaSlicer id",
       "orcaslicer",
       {{"SYSTEM", "io.github.softfever.OrcaSlicer.desktop", "PROBE/orca-slicer %F"}},
       "",
       "SYSTEM/applications/io.github.softfever.OrcaSlicer.desktop",
       "orca-slicer",
       {"FILE"}},
      {"Flatpak entry with file forwarding",
       "bambustudio",
       {{"SYSTEM", "com.bambulab.BambuStudio.desktop",
         "flatpak run --branch=stable --arch=x86_64 --command=bambu-studio --file-forwarding "
         "com.bambulab.BambuStudio @@ %F @@"}},
       "",
       "SYSTEM/applications/com.bambulab.BambuStudio.desktop",
       "flatpak",
       {"run", "--branch=stable", "--arch=x86_64", "--command=bambu-studio", "--file-forwarding",
        "com.bambulab.BambuStudio", "@@", "FILE", "@@"}},
      {"configured entry path",
       "fancy",
       {{"HOME", "my-slicer.desktop", "PROBE/mine --flag %f"}},
       R"({"slicers":{"fancy":{"command":"HOME/applications/my-slicer.desktop"}}})",
       "HOME/applications/my-slicer.desktop",
       "mine",
       {"--flag", "FILE"}},
      {"configured desktop id, found in the data folders",
       "fancy",
       {{"SYSTEM", "org.example.Mine.desktop", "PROBE/mine %f"}},
       R"({"slicers":{"fancy":{"command":"org.example.Mine.desktop"}}})",
       "org.example.Mine.desktop",
       "mine",
       {"FILE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop d;
    const std::string data = d.home + "/.local/share";
    ASSERT_EQ(symlink(gio, (d.bin + "/gio").c_str()), 0);
    d.probe(d.bin + "/flatpak");
    auto expand = [&](std::string t) {
      for (const auto& [mark, value] : {std::pair<std::string, std::string>{"PROBE", d.bin},
                                        {"SYSTEM", d.system},
                                        {"HOME", data}}) {
        for (size_t at = 0; (at = t.find(mark, at)) != std::string::npos; at += value.size()) {
          t.replace(at, mark.size(), value);
        }
      }
      return t;
    };
    for (const auto& [where, name, exec] : c.entries) {
      const std::string folder = (where == "HOME" ? data : d.system) + "/applications";
      makeDirs(folder);
      const std::string program = exec.substr(0, exec.find(' '));
      if (program.rfind("PROBE/", 0) == 0) d.probe(expand(program));
      writeFile(folder + "/" + name, "[Desktop Entry]\nType=Application\nName=" + name +
                                         "\nExec=" + expand(exec) + "\n");
    }
    if (!c.config.empty()) {
      makeDirs(d.home + "/.config/corvalith-bridge");
      writeFile(d.home + "/.config/corvalith-bridge/config.json", expand(c.config));
    }
    RunResult r = runBridge({s.link(c.slicer)}, d.options());
    EXPECT_EQ(r.status, 0);
    const std::string file = d.downloads() + "/part.stl";
    const std::string id = asciiLower(c.slicer);
    EXPECT_EQ(logMessages(d.log()),
              (Args{"open request slicer=" + id + " url=" + s.server.url("/models/part.stl") +
                        " filename=part.stl",
                    "saved " + file, "launch slicer command=" + expand(c.command) + " args=[]"}));
    ProbeRecord rec = waitProbeRecord(d.rec + "/" + c.program + ".rec");
    ASSERT_TRUE(rec.found);
    Args args;
    for (const std::string& a : c.args) {
      args.push_back(a == "FILE" ? file : a);
    }
    EXPECT_EQ(rec.args, args);
    EXPECT_EQ(readFile(file), s.model);
  }
}

// An entry that is neither D-Bus activated nor run in a terminal is started
// by its own Exec line, as the launcher starts every program: no `gio` in
// between (a probe on PATH would note it), the streams on the null device, in
// the entry's Path folder; and a start failure is the launcher's own.
TEST(FreedesktopHandoff, PlainEntryStartedDirectly) {
  Served s;
  struct Case {
    const char* name;
    std::string entry;  // the [Desktop Entry] lines after Type ("PROBE" is the probes' folder)
    bool gioOnPath;
    std::string program;  // the probe expected to run, or ""
    Args args;
    std::string cwd;    // the probe's folder ("WORK": a folder of the test's, "" the bridge's)
    std::string error;  // the log's error line, or ""
  } cases[] = {
      {"quotes, field codes and a Path folder",
       "Name=Mine\nIcon=org.example.Mine\nPath=WORK\n"
       "Exec=\"PROBE/my slicer\" --name %c %i %F\n",
       true,
       "my slicer",
       {"--name", "Mine", "--icon", "org.example.Mine", "FILE"},
       "WORK",
       ""},
      {"Flathub's export",
       "Name=Orca\nExec=flatpak run --command=orca-slicer --file-forwarding "
       "com.orcaslicer.OrcaSlicer @@u %U @@\n",
       true,
       "flatpak",
       {"run", "--command=orca-slicer", "--file-forwarding", "com.orcaslicer.OrcaSlicer", "@@u",
        "FILE", "@@"},
       "",
       ""},
      {"no GIO at all", "Name=Mine\nExec=PROBE/mine %f\n", false, "mine", {"FILE"}, "", ""},
      {"a Path folder that is missing",
       "Name=Mine\nPath=WORK/gone\nExec=PROBE/mine %f\n",
       true,
       "",
       {},
       "",
       "error: chdir WORK/gone: No such file or directory"},
      {"a program in no executable format",
       "Name=Mine\nExec=PROBE/garbage %f\n",
       true,
       "",
       {},
       "",
       "error: fork/exec PROBE/garbage: Exec format error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop d;
    const std::string work = d.dir / "work d\xc3\xadr";
    makeDirs(work);
    for (const char* p : {"my slicer", "flatpak", "mine"}) d.probe(d.bin + "/" + p);
    if (c.gioOnPath) d.probe(d.bin + "/gio");
    writeFile(d.bin + "/garbage", "not a program\n");
    chmod((d.bin + "/garbage").c_str(), 0755);
    auto fill = [&](std::string t) {
      for (const auto& [mark, value] :
           {std::pair<std::string, std::string>{"PROBE", d.bin}, {"WORK", work}}) {
        for (size_t at = 0; (at = t.find(mark, at)) != std::string::npos; at += value.size()) {
          t.replace(at, mark.size(), value);
        }
      }
      return t;
    };
    const std::string entry = d.dir / "org.example.Mine.desktop";
    writeFile(entry, "[Desktop Entry]\nType=Application\n" + fill(c.entry));
    RunOptions o = d.options();
    o.env["CORVALITH_SLICER_FANCY"] = entry;
    o.deadlineMs = 6000;
    RunResult r = runBridge({s.link("fancy")}, o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    const std::string file = d.downloads() + "/part.stl";
    EXPECT_EQ(readFile(file), s.model);
    Args want{
        "open request slicer=fancy url=" + s.server.url("/models/part.stl") + " filename=part.stl",
        "saved " + file, "launch slicer command=" + entry + " args=[]"};
    if (!c.error.empty()) want.push_back(fill(c.error));
    EXPECT_EQ(logMessages(d.log()), want);
    if (!c.program.empty()) {
      ProbeRecord rec = waitProbeRecord(d.rec + "/" + c.program + ".rec");
      ASSERT_TRUE(rec.found);
      Args args;
      for (const std::string& a : c.args) args.push_back(a == "FILE" ? file : a);
      EXPECT_EQ(rec.args, args);
      EXPECT_EQ(rec.cwd, c.cwd.empty() ? std::filesystem::current_path().string() : fill(c.cwd));
      EXPECT_EQ(rec.fds, (Args{"0 null r", "1 null w", "2 null w"}));
      EXPECT_EQ(rec.ignored, Args{});
      EXPECT_EQ(rec.blocked, Args{});
    }
    EXPECT_FALSE(present(d.rec + "/gio.rec")) << "gio ran";
  }
}

// Entries the program does not start itself go to `gio launch`; a gio
// without it (GLib before 2.68) has `gapplication` for a D-Bus activated
// entry, and nothing for one run in a terminal.
TEST(FreedesktopHandoff, EntriesThatNeedGio) {
  Served s;
  struct Case {
    const char* name;
    int gioLaunch;      // whether the fake gio has `launch`: 0 no, 1 yes, 2 it never answers
    std::string entry;  // the lines after Type ("PROBE" is the probes' folder)
    std::string gio;    // what gio was given after `launch`, "" for not run
    Args gapplication;  // what gapplication was given, {} for not run
    std::string error;  // the log's error line ("ENTRY" the entry), or ""
  } cases[] = {
      {"D-Bus activated, through gio launch",
       true,
       "Name=M\nDBusActivatable=true\n",
       "ENTRY FILE",
       {},
       ""},
      {"run in a terminal, through gio launch",
       true,
       "Name=M\nTerminal=true\nExec=PROBE/m %f\n",
       "ENTRY FILE",
       {},
       ""},
      // GIO reads such a line its own way, and starts it.
      {"an Exec line the rules refuse, through gio launch",
       true,
       "Name=M\nExec=PROBE/m 'a b' %f\n",
       "ENTRY FILE",
       {},
       ""},
      {"D-Bus activated without gio launch",
       false,
       "Name=M\nDBusActivatable=true\n",
       "",
       {"launch", "org.example.Mine", "FILE"},
       ""},
      // Asked as a broker is: a gio that hangs holds the link no longer.
      {"a gio that never answers whether it has launch",
       2,
       "Name=M\nDBusActivatable=true\n",
       "",
       {"launch", "org.example.Mine", "FILE"},
       ""},
      {"run in a terminal without gio launch",
       false,
       "Name=M\nTerminal=true\nExec=PROBE/m %f\n",
       "",
       {},
       "error: start ENTRY: an entry that runs in a terminal (Terminal=true) needs \"gio "
       "launch\", which GLib before 2.68 lacks"},
      {"an Exec line the rules refuse, without gio launch",
       false,
       "Name=M\nExec=PROBE/m 'a b' %f\n",
       "",
       {},
       "error: Exec line of ENTRY: \"'\" outside quotes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop d;
    d.probe(d.bin + "/m");
    d.probe(d.bin + "/gapplication");
    // GLib 2.66's gio answers `help launch` with its unknown-command usage.
    writeBroker(d.bin + "/gio",
                std::string("if [ \"$1\" = help ]; then ") +
                    (c.gioLaunch == 1   ? "exit 0"
                     : c.gioLaunch == 2 ? "exec sleep 8"
                                        : "echo 'gio: Unknown command launch' >&2; exit 1") +
                    "; fi\n[ \"$1\" = launch ] && shift && echo \"$@\" > '" + d.rec + "/gio'");
    std::string lines = c.entry;
    for (size_t at = 0; (at = lines.find("PROBE", at)) != std::string::npos; at += d.bin.size()) {
      lines.replace(at, 5, d.bin);
    }
    const std::string entry = d.dir / "org.example.Mine.desktop";
    writeFile(entry, "[Desktop Entry]\nType=Application\n" + lines);
    RunOptions o = d.options();
    o.env["CORVALITH_SLICER_FANCY"] = entry;
    RunResult r = runBridge({s.link("fancy")}, o);
    EXPECT_EQ(r.status, 0);
    const std::string file = d.downloads() + "/part.stl";
    auto fill = [&](std::string t) {
      for (const auto& [mark, value] :
           {std::pair<std::string, std::string>{"ENTRY", entry}, {"FILE", file}}) {
        if (size_t at = t.find(mark); at != std::string::npos) t.replace(at, mark.size(), value);
      }
      return t;
    };
    const Args log = logMessages(d.log());
    ASSERT_EQ(log.size(), c.error.empty() ? 3u : 4u) << log.back();
    if (!c.error.empty()) {
      EXPECT_EQ(log.back(), fill(c.error));
    }
    EXPECT_EQ(readFile(d.rec + "/gio"), c.gio.empty() ? "" : fill(c.gio) + "\n");
    ProbeRecord app =
        waitProbeRecord(d.rec + "/gapplication.rec", c.gapplication.empty() ? 0 : 10000);
    Args args;
    for (const std::string& a : c.gapplication) args.push_back(fill(a));
    EXPECT_EQ(app.args, args);
    EXPECT_FALSE(present(d.rec + "/m.rec")) << "the Exec line ran";
  }
}

// A relative download folder whose name reads as a URI scheme ("models:v2"):
// GIO's real tools get the file as an absolute path, so that `gio open` opens
// it (given "models:v2/part.stl" it fails with "Operation not supported") and
// `gio launch` hands it on.
TEST(FreedesktopHandoff, RelativeDownloadFolderWithAColon) {
  const char* gio = "/usr/bin/gio";
  if (access(gio, X_OK) != 0) GTEST_SKIP() << "GIO's gio tool is not installed";
  Served s;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "a D-Bus activated entry through gio launch" : "gio open");
    Desktop d;
    ASSERT_EQ(symlink(gio, (d.bin + "/gio").c_str()), 0);
    d.probe(d.bin + "/slicer");
    const std::string apps = d.home + "/.local/share/applications";
    makeDirs(apps);
    // gio launch reads the entry as a bare key file, so it starts the Exec line.
    writeFile(apps + "/org.example.Slicer.desktop",
              "[Desktop Entry]\nType=Application\nName=Slicer\nDBusActivatable=true\nExec=" +
                  d.bin + "/slicer %f\nMimeType=model/stl;\n");
    makeDirs(d.home + "/.config/corvalith-bridge");
    writeFile(d.home + "/.config/mimeapps.list",
              "[Default Applications]\nmodel/stl=org.example.Slicer.desktop\n"
              "text/plain=org.example.Slicer.desktop\n"
              "application/octet-stream=org.example.Slicer.desktop\n");
    writeFile(d.home + "/.config/corvalith-bridge/config.json", R"({"download_dir":"models:v2"})");
    RunOptions o = d.options();
    o.cwd = d.dir.path;
    if (named) o.env["CORVALITH_SLICER_FANCY"] = apps + "/org.example.Slicer.desktop";
    RunResult r = runBridge({s.link(named ? "fancy" : "")}, o);
    EXPECT_EQ(r.status, 0);
    const Args log = logMessages(d.log());
    ASSERT_EQ(log.size(), named ? 3u : 2u) << log.back();
    EXPECT_EQ(log[1], "saved models:v2/part.stl");
    ProbeRecord rec = waitProbeRecord(d.rec + "/slicer.rec");
    ASSERT_TRUE(rec.found);
    EXPECT_EQ(rec.args, Args{d.dir / "models:v2/part.stl"});
  }
}

// No entry for the id: the default application, as on every platform.
TEST(FreedesktopHandoff, SlicerNotInstalledOpensTheDefault) {
  Served s;
  Desktop d;
  d.probe(d.bin + "/gio");
  RunResult r = runBridge({s.link("cura")}, d.options());
  EXPECT_EQ(r.status, 0);
  ProbeRecord rec = waitProbeRecord(d.rec + "/gio.rec");
  ASSERT_TRUE(rec.found);
  EXPECT_EQ(rec.args, (Args{"open", d.downloads() + "/part.stl"}));
  EXPECT_EQ(logMessages(d.log()).size(), 2u);
}

// Downloads go to the user's download folder named in user-dirs.dirs.
TEST(FreedesktopHandoff, DownloadFolderFromUserDirs) {
  Served s;
  Desktop d;
  d.probe(d.bin + "/gio");
  makeDirs(d.home + "/.config");
  writeFile(d.home + "/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Stiahnuté\"\n");
  RunResult r = runBridge({s.link("")}, d.options());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(d.home + "/Stiahnuté/corvalith-bridge/part.stl"), s.model);
}

// The whole way a desktop takes a link, with GIO's real tools and a home whose
// path needs quoting in Exec: --install registers the handler with `gio mime`,
// `gio open <link>` starts the installed program through its entry, and that
// program starts the slicer through the slicer's entry. (Not with a "%" in
// the path: GLib 2.74 checks the program named in Exec before it undoes the
// "%%", finds none and drops the entry.)
TEST(FreedesktopInstall, GioStartsTheInstalledHandlerFromAQuotedPath) {
  const char* gio = "/usr/bin/gio";
  if (access(gio, X_OK) != 0) GTEST_SKIP() << "GIO's gio tool is not installed";
  Served s;
  Desktop d;
  d.home = d.dir / "a b's \"home\"";
  makeDirs(d.home);
  ASSERT_EQ(symlink(gio, (d.bin + "/gio").c_str()), 0);
  RunResult r = runBridge({"--install"}, d.options());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string apps = d.home + "/.local/share/applications";
  d.probe(d.bin + "/slicer");
  writeFile(apps + "/com.ultimaker.cura.desktop",
            "[Desktop Entry]\nType=Application\nName=Cura\nExec=" + d.bin + "/slicer %F\n");

  RunOptions o = d.options();
  o.exe = gio;
  r = runBridge({"open", s.link("cura")}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  ProbeRecord rec = waitProbeRecord(d.rec + "/slicer.rec");
  ASSERT_TRUE(rec.found) << r.err;
  EXPECT_EQ(rec.args, Args{d.downloads() + "/part.stl"});
  EXPECT_EQ(readFile(d.downloads() + "/part.stl"), s.model);
}

// Without an argument the program reads links from standard input, as on posix,
// and writes the log to the state folder; unlike posix, it ends with its input.
TEST(FreedesktopListener, NoArgumentReadsLinksFromStandardInput) {
  Served s;
  Desktop d;
  d.probe(d.bin + "/gio");
  RunOptions o = d.options();
  o.input = s.link("") + "\n";
  o.deadlineMs = 10000;
  RunResult r = runBridge({}, o);
  EXPECT_FALSE(r.timedOut) << "the listener waited after the end of its input: " << r.err;
  EXPECT_EQ(r.status, 0);
  ProbeRecord rec = waitProbeRecord(d.rec + "/gio.rec", 0);
  ASSERT_TRUE(rec.found);
  EXPECT_EQ(rec.args, (Args{"open", d.downloads() + "/part.stl"}));
  EXPECT_EQ(logMessages(d.log()).size(), 2u);
}

}  // namespace
