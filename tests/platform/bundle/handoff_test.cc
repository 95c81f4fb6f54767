// End-to-end hand-off: one link through the built executable per way a file
// reaches a program (default application, configured command, configured
// bundle, environment variable, installed application under HOME), against a
// model served from 127.0.0.1 and recording probes on a PATH of the test's own;
// and how `open` ending tells the request's outcome, with fake brokers.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "fake_broker.h"
#include "http_server.h"
#include "probe_record.h"
#include "support.h"
#include "text.h"

namespace {

using Args = std::vector<std::string>;

TEST(Handoff, EachWayToAProgram) {
  const std::string model = "solid part\nendsolid part\n";
  TestHttpServer server;
  server.route("/models/part.stl", ScriptedResponse{.body = model});
  // In rows, "HOME" and "BIN" stand for the test's home and its PATH folder,
  // "FILE" for the downloaded file.
  struct Case {
    const char* name;
    std::string slicer;
    std::string config;  // config.json, or "" for none
    EnvChanges env;
    std::string installed;   // a bundle to make, or ""
    std::string launchLine;  // "" when none is logged
    std::string program;     // the probe expected to run
    std::string argv0;
    Args args;
  } cases[] = {
      {"no slicer: default application", "", "", {}, "", "", "open", "open", {"FILE"}},
      {"other: default application",
       " Other ",
       R"({"slicers":{"other":{"command":"BIN/slice"}}})",
       {},
       "",
       "",
       "open",
       "open",
       {"FILE"}},
      {"configured command",
       "fancy",
       R"({"slicers":{"fancy":{"command":"BIN/slice","args":["--export","--quiet"]}}})",
       {},
       "",
       "launch slicer command=BIN/slice args=[--export --quiet]",
       "slice",
       "BIN/slice",
       {"--export", "--quiet", "FILE"}},
      {"configured bundle",
       "OrcaSlicer",
       R"({"slicers":{"orcaslicer":{"command":"/Applications/My Orca.app","args":["--x"]}}})",
       {},
       "",
       "launch slicer command=/Applications/My Orca.app args=[--x]",
       "open",
       "open",
       {"-a", "/Applications/My Orca.app", "FILE", "--x"}},
      {"environment variable",
       "cura",
       "",
       {{"CORVALITH_SLICER_CURA", " slice "}},
       "",
       "launch slicer command=slice args=[]",
       "slice",
       "slice",
       {"FILE"}},
      {"installed application under HOME",
       "bambustudio",
       "",
       {},
       "Applications/BambuStudio.app",
       "launch slicer command=HOME/Applications/BambuStudio.app args=[]",
       "open",
       "open",
       {"-a", "HOME/Applications/BambuStudio.app", "FILE"}},
      {"default_slicer for a link without a slicer",
       "",
       R"({"default_slicer":"Fancy","slicers":{"fancy":{"command":"BIN/slice","args":["--x"]}}})",
       {},
       "",
       "launch slicer command=BIN/slice args=[--x]",
       "slice",
       "BIN/slice",
       {"--x", "FILE"}},
      {"default_slicer for a slicer found nowhere",
       "gone",
       R"({"default_slicer":"cura"})",
       {{"CORVALITH_SLICER_CURA", "slice"}},
       "",
       "launch slicer command=slice args=[]",
       "slice",
       "slice",
       {"FILE"}},
      {"nothing found: default application, nothing logged",
       "fancy",
       "",
       {},
       "",
       "",
       "open",
       "open",
       {"FILE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    const std::string bin = home / "bin", rec = home / "rec";
    const std::string settings = home / "Library/Application Support/corvalith-bridge";
    const std::string file = home / "Library/Caches/corvalith-bridge/part.stl";
    auto expand = [&](std::string s) {
      for (const auto& [marker, value] :
           {std::pair<std::string, std::string>{"HOME", home.path}, {"BIN", bin}, {"FILE", file}}) {
        for (size_t at = 0; (at = s.find(marker, at)) != std::string::npos; at += value.size()) {
          s.replace(at, marker.size(), value);
        }
      }
      return s;
    };
    mkdir(bin.c_str(), 0755);
    mkdir(rec.c_str(), 0755);
    for (const char* name : {"open", "slice"}) {
      ASSERT_EQ(symlink(CORVALITH_LAUNCH_PROBE, (bin + "/" + name).c_str()), 0);
    }
    if (!c.config.empty()) {
      std::system(("mkdir -p '" + settings + "'").c_str());
      writeFile(settings + "/config.json", expand(c.config));
    }
    if (!c.installed.empty()) std::system(("mkdir -p '" + (home / c.installed) + "'").c_str());

    RunOptions options;
    options.env = c.env;
    options.env["HOME"] = home.path;
    options.env["PATH"] = bin;
    options.env["TMPDIR"] = home.path;
    options.env["CORVALITH_PROBE_DIR"] = rec;
    options.env.emplace("CORVALITH_SLICER_CURA", std::nullopt);
    std::string link = "corvalith://open?url=" + server.url("/models/part.stl");
    if (!c.slicer.empty()) link += "&slicer=" + c.slicer;
    RunResult run = runBridge({link}, options);
    EXPECT_EQ(run.status, 0);

    std::string id = c.slicer;
    id.erase(0, id.find_first_not_of(' '));
    id.erase(id.find_last_not_of(' ') + 1);
    id = asciiLower(id);
    Args want{"open request slicer=" + id + " url=" + server.url("/models/part.stl") +
                  " filename=part.stl",
              "saved " + file};
    if (!c.launchLine.empty()) want.push_back(expand(c.launchLine));
    EXPECT_EQ(logMessages(defaultLogPath(home.path)), want);

    ProbeRecord r = waitProbeRecord(rec + "/" + c.program + ".rec");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.argv0, expand(c.argv0));
    Args args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    EXPECT_EQ(r.args, args);
    // Neither the log file nor the download's socket reaches the program; `open`
    // writes its messages to a file of its own.
    EXPECT_EQ(r.fds,
              (Args{"0 null r", "1 null w", c.program == "open" ? "2 other rw" : "2 null w"}));
    EXPECT_EQ(readFile(file), model);
  }
}

TEST(Handoff, CommandThatCannotStart) {
  TestHttpServer server;
  server.route("/m.3mf", ScriptedResponse{.body = "model"});
  TempDir home;
  const std::string settings = home / "Library/Application Support/corvalith-bridge";
  std::system(("mkdir -p '" + settings + "'").c_str());
  writeFile(settings + "/config.json",
            R"({"slicers":{"fancy":{"command":")" + home.path + R"(/none"}}})");
  RunOptions options;
  options.env = {{"HOME", home.path}, {"PATH", home / "bin"}, {"TMPDIR", home.path}};
  RunResult run = runBridge({"corvalith://open?slicer=fancy&url=" + server.url("/m.3mf")}, options);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines = logMessages(defaultLogPath(home.path));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "saved " + home / "Library/Caches/corvalith-bridge/m.3mf");
  EXPECT_EQ(lines[2], "launch slicer command=" + home.path + "/none args=[]");
  EXPECT_EQ(lines[3], "error: fork/exec " + home.path + "/none: No such file or directory");
  // The downloaded file stays for the user to open by hand.
  EXPECT_EQ(readFile(home / "Library/Caches/corvalith-bridge/m.3mf"), "model");
}

// `open` and `open -a` are waited for: a failure is the request's error, logged
// as every error is, with the file kept; the slicer that `open` starts writes
// on undisturbed. The one broker that outlives the wait is given the real limit.
TEST(Handoff, BrokerOutcomes) {
  using namespace std::chrono;
  const std::string model = "solid part\nendsolid part\n";
  TestHttpServer server;
  server.route("/models/part.stl", ScriptedResponse{.body = model});
  struct Case {
    const char* name;
    std::string slicer;  // "gone" is configured as a bundle, "" is the default application
    std::string body;    // the fake `open`
    bool startsSlicer;
    bool keepsRunning;
    std::string error;  // the log's error line, or ""
  } cases[] = {
      {"default application: a message of two lines", "",
       "echo \"The application can't be opened for $1.\" >&2; echo -10827 >&2; exit 1", false,
       false, "error: open: open: The application can't be opened for FILE."},
      {"bundle: the application is gone", "gone",
       "echo \"Unable to find application named '$2'\" >&2; exit 1", false, false,
       "error: open: open: Unable to find application named '/Applications/Gone.app'"},
      {"fails silently", "", "exit 3", false, false, "error: open: open: exit status 3"},
      {"dies by a signal", "gone", "kill -KILL $$", false, false,
       "error: open: open: killed by signal " + std::to_string(SIGKILL)},
      {"succeeds, its slicer writing on", "gone", "exit 0", true, false, ""},
      {"still running after the limit, writing", "", "", true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    BrokerFakes fakes(home.path);
    const std::string bin = home / "bin";
    const std::string settings = home / "Library/Application Support/corvalith-bridge";
    const std::string file = home / "Library/Caches/corvalith-bridge/part.stl";
    std::system(("mkdir -p '" + bin + "' '" + settings + "'").c_str());
    writeFile(settings + "/config.json",
              R"({"slicers":{"gone":{"command":"/Applications/Gone.app"}}})");
    writeBroker(bin + "/open", (c.startsSlicer ? fakes.startSlicer() : "") + c.body +
                                   (c.keepsRunning ? fakes.keepRunning() : ""));

    RunOptions options;
    options.env = {{"HOME", home.path}, {"PATH", bin}, {"TMPDIR", home.path}};
    std::string link = "corvalith://open?url=" + server.url("/models/part.stl");
    if (!c.slicer.empty()) link += "&slicer=" + c.slicer;
    const steady_clock::time_point start = steady_clock::now();
    RunResult run = runBridge({link}, options);
    const milliseconds took = duration_cast<milliseconds>(steady_clock::now() - start);
    EXPECT_EQ(run.status, 0);
    if (c.keepsRunning) {
      EXPECT_GE(took, seconds(3));
      EXPECT_LT(took, milliseconds(4500)) << "counted as started long after the limit";
    } else {
      EXPECT_LT(took, seconds(2)) << "waited for more than the broker's own run";
    }

    Args want{"open request slicer=" + c.slicer + " url=" + server.url("/models/part.stl") +
                  " filename=part.stl",
              "saved " + file};
    if (!c.slicer.empty()) want.push_back("launch slicer command=/Applications/Gone.app args=[]");
    if (!c.error.empty()) {
      std::string line = c.error;
      if (size_t at = line.find("FILE"); at != std::string::npos) line.replace(at, 4, file);
      want.push_back(line);
    }
    EXPECT_EQ(logMessages(defaultLogPath(home.path)), want);
    EXPECT_EQ(readFile(file), model);

    fakes.letGo();
    if (c.startsSlicer) {
      EXPECT_TRUE(BrokerFakes::noted(fakes.slicerDone)) << "the slicer was harmed";
    }
    if (c.keepsRunning) {
      EXPECT_TRUE(BrokerFakes::noted(fakes.brokerDone)) << "the broker was harmed";
    }
  }
}

}  // namespace
