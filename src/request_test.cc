// Who gets the downloaded file: the link's slicer, the settings' default_slicer,
// or the default application, which opens model and print formats only. Whole
// requests against a model served from 127.0.0.1, with the settings read from
// their text, and recording probes on a PATH of the test's own standing in for
// the platform's opener and for a slicer.
#include "request.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config_reader.h"
#include "http_server.h"
#include "opener.h"
#include "probe_record.h"
#include "support.h"

namespace {

using Args = std::vector<std::string>;

enum class Outcome { Opened, Sliced, Kept };

TEST(RequestHandOff, SlicerDefaultSlicerOrModelsOnlyToTheDefaultApplication) {
  const std::string model = "solid m\nendsolid m\n";
  TestHttpServer server;
  server.route("/m", ScriptedResponse{.body = model});
  struct Case {
    std::string filename;
    std::string slicer;    // the link's, "" for none
    std::string settings;  // members added to config.json
    Outcome want;
    Args sliceArgs = {};  // before the file, for Sliced
  } cases[] = {
      // Model and print formats, in any letter case.
      {"part.stl", "", "", Outcome::Opened},
      {"PART.STL", "", "", Outcome::Opened},
      {"m.3mf", "", "", Outcome::Opened},
      {"print.gcode", "", "", Outcome::Opened},
      {"m.Obj", "", "", Outcome::Opened},
      {"m.amf", "", "", Outcome::Opened},
      {"m.ply", "", "", Outcome::Opened},
      {"m.STEP", "", "", Outcome::Opened},
      {"m.stp", "", "", Outcome::Opened},
      {"print.bgcode", "", "", Outcome::Opened},
      {"models.zip", "", "", Outcome::Opened},
      {"part.stl", "other", "", Outcome::Opened},
      // Anything else is stored and not opened.
      {"tool.jar", "", "", Outcome::Kept},
      {"launcher.desktop", "", "", Outcome::Kept},
      {"setup.exe", "", "", Outcome::Kept},
      {"README", "", "", Outcome::Kept},
      {"stl", "", "", Outcome::Kept},
      {"part.stl.jar", "", "", Outcome::Kept},
      {"tool.jar", "other", "", Outcome::Kept},
      {"tool.jar", "gone", "", Outcome::Kept},
      {"m.step2", "", "", Outcome::Kept},
      // open_extensions adds more, with or without the dot, in any letter case.
      {"m.step2", "", R"("open_extensions": [".step2"])", Outcome::Opened},
      {"m.foo", "", R"("open_extensions": ["foo"])", Outcome::Opened},
      {"M.FOO", "", R"("open_extensions": [".Foo"])", Outcome::Opened},
      {"m.foo", "", R"("open_extensions": ["FOO"])", Outcome::Opened},
      {"m.tar.gz", "", R"("open_extensions": ["tar.gz"])", Outcome::Opened},
      {"m.foo", "", R"("open_extensions": [1, "foo"])", Outcome::Opened},
      {"part.stl", "", R"("open_extensions": [".foo"])", Outcome::Opened},
      {"mfoo", "", R"("open_extensions": ["foo"])", Outcome::Kept},
      {"m.foo", "", R"("open_extensions": ["bar"])", Outcome::Kept},
      {"m.jar", "", R"("open_extensions": ["", "."])", Outcome::Kept},
      // Wrong types are ignored.
      {"m.foo", "", R"("open_extensions": "foo")", Outcome::Kept},
      {"m.foo", "", R"("open_extensions": {"foo": ".foo"})", Outcome::Kept},
      {"m.foo", "", R"("open_extensions": [1, null, true, {"a": "foo"}, ["foo"]])", Outcome::Kept},
      // default_slicer: for a link without a slicer or whose slicer is found
      // nowhere, resolved as a link's id; a named or configured slicer takes any file.
      {"part.stl", "", R"("default_slicer": "fancy")", Outcome::Sliced, {"--fancy"}},
      {"part.stl", "gone", R"("default_slicer": "fancy")", Outcome::Sliced, {"--fancy"}},
      {"part.stl", "", R"("default_slicer": " Fancy ")", Outcome::Sliced, {"--fancy"}},
      {"part.stl", "", R"("default_slicer": "viaenv")", Outcome::Sliced, {}},
      {"part.stl", "fancy", R"("default_slicer": "viaenv")", Outcome::Sliced, {"--fancy"}},
      {"tool.jar", "", R"("default_slicer": "fancy")", Outcome::Sliced, {"--fancy"}},
      {"tool.jar", "fancy", "", Outcome::Sliced, {"--fancy"}},
      {"part.stl", "other", R"("default_slicer": "fancy")", Outcome::Opened},
      {"tool.jar", "other", R"("default_slicer": "fancy")", Outcome::Kept},
      {"part.stl", "", R"("default_slicer": "other")", Outcome::Opened},
      {"part.stl", "", R"("default_slicer": 5)", Outcome::Opened},
      {"part.stl", "", R"("default_slicer": ["fancy"])", Outcome::Opened},
      {"tool.jar", "", R"("default_slicer": 5)", Outcome::Kept},
      {"part.stl", "gone", R"("default_slicer": "nosuch")", Outcome::Opened},
      {"tool.jar", "", R"("default_slicer": "nosuch")", Outcome::Kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filename + " slicer=" + c.slicer + " " + c.settings);
    TempDir dir;
    const std::string bin = dir / "bin", rec = dir / "rec";
    const std::string file = dir / "models/" + c.filename;
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(rec.c_str(), 0755), 0);
    // Every program the platform may open a file with, and the slicer.
    for (const char* name : {"open", "xdg-open", "slice"}) {
      ASSERT_EQ(symlink(CORVALITH_LAUNCH_PROBE, (bin + "/" + name).c_str()), 0);
    }
    // Nothing installed, so that only the settings and the environment name a slicer.
    ScopedEnv env({{"PATH", bin},
                   {"HOME", dir.path},
                   {"XDG_DATA_HOME", dir / "data"},
                   {"XDG_DATA_DIRS", dir / "data-dirs"},
                   {"CORVALITH_PROBE_DIR", rec},
                   {"CORVALITH_PROBE_HOLD", std::nullopt},
                   {"CORVALITH_SLICER_VIAENV", bin + "/slice"},
                   {"CORVALITH_SLICER_FANCY", std::nullopt},
                   {"CORVALITH_SLICER_GONE", std::nullopt},
                   {"CORVALITH_SLICER_NOSUCH", std::nullopt}});
    std::string doc = R"({"download_dir": ")" + dir / "models" +
                      R"(", "slicers": {"fancy": {"command": ")" + bin +
                      R"(/slice", "args": ["--fancy"]}})";
    if (!c.settings.empty()) doc += ", " + c.settings;
    const Config cfg = parseConfig(doc + "}");
    ASSERT_EQ(cfg.DownloadDir, dir / "models") << doc;

    std::string link = "corvalith://open?filename=" + percentEncode(c.filename) +
                       "&url=" + percentEncode(server.url("/m"));
    if (!c.slicer.empty()) link += "&slicer=" + c.slicer;
    RequestTrace trace;
    Status err = handleProtocol(link, cfg, {}, &trace);

    EXPECT_EQ(readFile(file), model) << "the file is stored whoever gets it";
    EXPECT_EQ(trace.KeptFile, file);
    const ProgramCall opener = defaultOpenCall(file);
    const std::string openerRecord = rec + "/" + opener.Program + ".rec";
    switch (c.want) {
      case Outcome::Opened: {
        EXPECT_EQ(err, std::nullopt) << err->message;
        ProbeRecord r = waitProbeRecord(openerRecord);
        EXPECT_TRUE(r.found) << "the default application was not started";
        EXPECT_EQ(r.args, opener.Args);
        EXPECT_FALSE(present(rec + "/slice.rec"));
        break;
      }
      case Outcome::Sliced: {
        EXPECT_EQ(err, std::nullopt) << err->message;
        ProbeRecord r = waitProbeRecord(rec + "/slice.rec");
        EXPECT_TRUE(r.found) << "the slicer was not started";
        EXPECT_EQ(r.argv0, bin + "/slice");
        Args want = c.sliceArgs;
        want.push_back(file);
        EXPECT_EQ(r.args, want);
        EXPECT_FALSE(present(openerRecord));
        break;
      }
      case Outcome::Kept:
        EXPECT_EQ(err ? err->message : "no error", "open: not a model file: " + file);
        // Nothing was started: the opener is waited for, and no slicer was chosen.
        EXPECT_FALSE(present(openerRecord));
        EXPECT_FALSE(present(rec + "/slice.rec"));
        break;
    }
  }
}

}  // namespace
