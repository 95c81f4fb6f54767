// What a link shows besides the log, through a recording feedback: progress
// only for a download that runs past a second, its end before the hand-off,
// one failure notice with the logged error and the kept file, none for a
// cancel, and what a cancel leaves on disk.
#include "startup.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "log.h"
#include "support.h"
#include "text.h"

// The cases name only the fields of a response that they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Everything the logic shows, in order, as one line per call.
struct Recorder {
  std::vector<std::string> events;
  std::vector<DownloadProgress> progress;
  std::vector<FailureNotice> failures;
  bool cancelAtProgress = false;  // answer Cancel once progress has been shown
  std::atomic<bool> cancelled{false};

  Feedback feedback() {
    Feedback f;
    f.Progress = [this](const DownloadProgress& p) {
      events.push_back("progress");
      progress.push_back(p);
      if (cancelAtProgress) cancelled = true;
    };
    f.ProgressDone = [this] { events.push_back("done"); };
    f.Failure = [this](const FailureNotice& n) {
      events.push_back("failure");
      failures.push_back(n);
    };
    f.Cancelled = [this] { return cancelled.load(); };
    return f;
  }
};

// A download folder and a slicer of the test's own, which records its start.
struct Link {
  TempDir dir;
  Config cfg;
  Recorder rec;
  Feedback shown = rec.feedback();
  Link() {
    cfg.DownloadDir = dir / "models";
    makeExecutable(dir / "slicer", "#!/bin/sh\necho started >>\"" + dir / "started" + "\"\n");
    cfg.Slicers["s"] = SlicerConfig{dir / "slicer", {}};
  }
  Status open(const std::string& link) {
    DownloadOptions options;
    options.Shown = &shown;
    return handleAndLogError(link, cfg, options);
  }
  std::string to(const std::string& url, const std::string& name = "m.stl") const {
    return "corvalith://open?slicer=s&filename=" + name + "&url=" + percentEncode(url);
  }
};

std::string errorText(const Status& s) {
  return s ? s->message : "ok";
}

}  // namespace

TEST(LinkFeedback, AFastLinkShowsNothingButItsEnd) {
  TestHttpServer server;
  server.route("/m.stl", ScriptedResponse{.body = "solid m\n"});
  Link l;
  EXPECT_EQ(errorText(l.open(l.to(server.url("/m.stl")))), "ok");
  EXPECT_EQ(l.rec.events, (std::vector<std::string>{"done"}));
}

TEST(LinkFeedback, ASlowDownloadShowsItsProgressUntilTheHandOff) {
  TestHttpServer server;
  const std::string body(4000, 'b');
  server.route("/m.stl", ScriptedResponse{.body = body, .trickleBytes = 1000, .trickleMs = 600});
  Link l;
  EXPECT_EQ(errorText(l.open(l.to(server.url("/m.stl")))), "ok");
  ASSERT_GE(l.rec.progress.size(), 1u);
  // Paced: at most one a second over a download of about 2.4 s.
  EXPECT_LE(l.rec.progress.size(), 3u);
  EXPECT_EQ(l.rec.events.back(), "done");
  EXPECT_EQ(std::count(l.rec.events.begin(), l.rec.events.end(), "done"), 1);
  uint64_t last = 0;
  for (const DownloadProgress& p : l.rec.progress) {
    EXPECT_EQ(p.Name, "m.stl");
    EXPECT_EQ(p.Total, std::optional<uint64_t>(body.size()));
    EXPECT_GE(p.Received, last);
    EXPECT_LE(p.Received, body.size());
    last = p.Received;
  }
  EXPECT_GT(last, 0u);
  EXPECT_EQ(readFile(l.dir / "models/m.stl"), body);
}

TEST(LinkFeedback, AFailedLinkShowsOneNoticeWithTheLoggedError) {
  TestHttpServer server;
  server.route("/missing.stl", ScriptedResponse{.status = "404 Not Found"});
  server.route("/odd.stl", ScriptedResponse{.status = "404 Not\x1b"
                                                      "Found"});
  server.route("/m.stl", ScriptedResponse{.body = "solid m\n"});
  struct Case {
    const char* name;
    std::string link;
    std::string subject, error;
    bool kept;  // the notice names the file the failure left
  } cases[] = {
      {"no url yet", "corvalith://open", "the link", "missing url parameter", false},
      {"the host before a name", "corvalith://open?url=ftp%3A%2F%2Ffiles.example%2Fm.stl",
       "files.example", "unsupported url: ftp://files.example/m.stl", false},
      {"a status", Link().to(server.url("/missing.stl"), "part.stl"), "part.stl",
       "download failed: 404 Not Found", false},
      {"control bytes as the log writes them", Link().to(server.url("/odd.stl")), "m.stl",
       "download failed: 404 Not\\x1bFound", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Link l;
    EXPECT_NE(l.open(c.link), std::nullopt);
    ASSERT_EQ(l.rec.failures.size(), 1u);
    EXPECT_EQ(l.rec.events.back(), "failure");
    const FailureNotice& n = l.rec.failures[0];
    EXPECT_EQ(n.Subject, c.subject);
    EXPECT_EQ(n.Error, c.error);
    EXPECT_EQ(n.KeptFile, "");
    EXPECT_EQ(n.LogFile, logFile());
  }

  // A hand-off that fails names the stored file, which stays.
  Link l;
  l.cfg.Slicers["s"] = SlicerConfig{l.dir / "no-such-slicer", {}};
  Status err = l.open(l.to(server.url("/m.stl")));
  ASSERT_NE(err, std::nullopt);
  EXPECT_TRUE(hasPrefix(err->message, "fork/exec ")) << err->message;
  EXPECT_EQ(l.rec.events, (std::vector<std::string>{"done", "failure"}));
  ASSERT_EQ(l.rec.failures.size(), 1u);
  EXPECT_EQ(l.rec.failures[0].KeptFile, l.dir / "models/m.stl");
  EXPECT_EQ(readFile(l.rec.failures[0].KeptFile), "solid m\n");

  // A file the default application may not open names itself, and stays. No
  // opener is on PATH, so that a fault cannot reach the desktop's own.
  Link kept;
  ScopedEnv noOpener({{"PATH", kept.dir / "bin"}});
  const std::string jar = kept.dir / "models/tool.jar";
  EXPECT_EQ(errorText(kept.open("corvalith://open?filename=tool.jar&url=" +
                                percentEncode(server.url("/m.stl")))),
            "open: not a model file: " + jar);
  EXPECT_EQ(kept.rec.events, (std::vector<std::string>{"done", "failure"}));
  ASSERT_EQ(kept.rec.failures.size(), 1u);
  EXPECT_EQ(kept.rec.failures[0].Subject, "tool.jar");
  EXPECT_EQ(kept.rec.failures[0].Error, "open: not a model file: " + jar);
  EXPECT_EQ(kept.rec.failures[0].KeptFile, jar);
  EXPECT_EQ(readFile(jar), "solid m\n");
}

TEST(LinkFeedback, ACancelEndsTheDownloadWithoutANotice) {
  TestHttpServer server;
  // Headers only after the first progress; then a body trickled past it.
  server.route("/late.stl", ScriptedResponse{.body = "solid m\n", .stallMs = 2500});
  server.route(
      "/slow.stl",
      ScriptedResponse{.body = std::string(6000, 'b'), .trickleBytes = 1000, .trickleMs = 400});
  struct Case {
    const char* path;
    std::string error;
    bool partial;
  } cases[] = {
      {"/late.stl", "download: Get \"" + server.url("/late.stl") + "\": cancelled", false},
      {"/slow.stl", "save file: cancelled", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Link l;
    l.rec.cancelAtProgress = true;
    EXPECT_EQ(errorText(l.open(l.to(server.url(c.path)))), c.error);
    EXPECT_TRUE(l.rec.failures.empty());
    EXPECT_EQ(l.rec.events.back(), "done");
    EXPECT_EQ(access((l.dir / "models/m.stl").c_str(), F_OK) == 0, c.partial);
    EXPECT_EQ(readFile(l.dir / "started"), "") << "a cancelled download is not handed off";
  }
}

TEST(LinkFeedback, NotificationsOffShowNothing) {
  Config cfg;
  cfg.Notifications = false;
  Feedback none = feedbackFor(cfg);
  EXPECT_FALSE(none.Progress || none.ProgressDone || none.Failure || none.Cancelled);
}
