// What the download leaves to OpenSSL, through the static libcurl or the
// system's, and which a libcurl on another TLS library (macOS) does not do:
// verifying through a CA folder of subject-hash links first, with one more try
// against the bundle when the folder fails a hop; and OpenSSL's configuration,
// read only when a link first needs TLS, still governing it; and none of the
// files they read holding the program. Built for the posix platform.
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download.h"
#include "download_fetch.h"
#include "file_paths.h"
#include "http_server.h"
#include "support.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

std::string configWithMinProtocol(const std::string& version) {
  return "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = tls\n"
         "[tls]\nMinProtocol = " +
         version + "\n";
}

}  // namespace

// A CA folder of subject-hash links is tried first, and a hop that its
// certificates fail is tried once more with the bundle, for the origin and for
// an https proxy alike; a second failure reads as the bundle's own would.
TEST(DownloadTls, CAFolderFirstThenTheBundleOnce) {
  TempDir pkiDir;
  const std::string otherCA = writeTestPki(pkiDir.path).caFile;
  struct Case {
    const char* name;
    bool viaProxy;
    bool folderHasCA;
    bool bundleHasCA;
    const char* outcome;  // "ok", or "fails" with the bundle's own error text
    int connections;
  } cases[] = {
      {"folder vouches", false, true, false, "ok", 1},
      {"bundle after the folder", false, false, true, "ok", 2},
      {"neither", false, false, false, "fails", 2},
      {"proxy: folder vouches", true, true, false, "ok", 1},
      {"proxy: bundle after the folder", true, false, true, "ok", 2},
      {"proxy: neither", true, false, false, "fails", 2},
  };
  for (const auto& c : cases) {
    TestHttpServer server(TestHttpServer::Options{.tls = true});
    server.route("/m", ok("secure"));
    TempDir folder;
    addToHashedDir(folder.path, c.folderHasCA ? server.caFile() : otherCA);
    ProxyEnv env;
    env.HTTPProxy = "https://127.0.0.1:" + std::to_string(server.port());
    DownloadOptions options;
    options.CADir = folder.path;
    options.CABundle = c.bundleHasCA ? server.caFile() : otherCA;
    if (c.viaProxy) options.Proxy = &env;
    // Not loopback, so it goes through the proxy; nothing is looked up.
    std::string url = c.viaProxy ? "http://0.0.0.0:9/m" : server.url("/m");
    Fetch f;
    std::string got = errorText(f.run(url, options));
    EXPECT_EQ(server.connections(), c.connections) << c.name;
    if (std::string(c.outcome) == "ok") {
      EXPECT_EQ(got, "ok") << c.name;
      EXPECT_EQ(readFile(f.target), "secure") << c.name;
    } else {
      DownloadOptions bundleAlone;
      bundleAlone.CABundle = otherCA;
      if (c.viaProxy) bundleAlone.Proxy = &env;
      Fetch g;
      EXPECT_EQ(got, errorText(g.run(url, bundleAlone))) << c.name;
      EXPECT_NE(got.find("certificate"), std::string::npos) << got;
      EXPECT_FALSE(present(f.target)) << c.name;
    }
  }
}

// Each hop of a redirect chain gets its own second try with the bundle.
TEST(DownloadTls, EveryHopTriesTheBundleOnce) {
  TestHttpServer first(TestHttpServer::Options{.tls = true});
  TestHttpServer second(TestHttpServer::Options{.tls = true});
  first.route("/m", redirectTo(302, second.url("/m")));
  second.route("/m", ok("moved"));
  TempDir folder, bundleDir;
  const std::string bundle = bundleDir / "both.pem";
  writeFile(bundle, readFile(first.caFile()) + readFile(second.caFile()));
  DownloadOptions options;
  options.CADir = folder.path;  // holds no subject-hash link at all
  options.CABundle = bundle;
  Fetch f;
  ASSERT_EQ(errorText(f.run(first.url("/m"), options)), "ok");
  EXPECT_EQ(readFile(f.target), "moved");
  EXPECT_EQ(first.connections(), 2);
  EXPECT_EQ(second.connections(), 2);
}

TEST(TlsConfig, MinProtocolHoldsForDirectAndRedirectedLinks) {
  TestHttpServer tls(TestHttpServer::Options{.tls = true, .tls12Only = true});
  TestHttpServer plain;
  tls.route("/m.stl", ok("solid m\nendsolid m\n"));
  plain.route("/m.stl", redirectTo(302, tls.url("/m.stl")));
  TempDir work;
  addToHashedDir(work.path, tls.caFile());
  writeFile(work / "tls13.cnf", configWithMinProtocol("TLSv1.3"));
  writeFile(work / "tls12.cnf", configWithMinProtocol("TLSv1.2"));
  struct Case {
    std::string config;
    std::string url;
    bool stored;
  } cases[] = {
      {"tls13.cnf", tls.url("/m.stl"), false},
      {"tls13.cnf", plain.url("/m.stl"), false},
      {"tls12.cnf", tls.url("/m.stl"), true},
      {"tls12.cnf", plain.url("/m.stl"), true},
  };
  for (const auto& c : cases) {
    TempDir home;
    mkdirAll(home / "bin", 0755);
    makeExecutable(home / "bin/open", "#!/bin/sh\nexit 0\n");
    RunOptions options;
    options.exe = CORVALITH_BRIDGE_TESTHOOKS_EXE;
    options.env = {{"HOME", home.path},
                   {"PATH", home / "bin"},
                   {"OPENSSL_CONF", work / c.config},
                   {"CORVALITH_TEST_CA_DIR", work.path},
                   {"CORVALITH_TEST_CA_FILE", tls.caFile()}};
    RunResult r =
        runBridge({"corvalith://open?filename=m.stl&url=" + percentEncode(c.url)}, options);
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> log = logMessages(defaultLogPath(home.path));
    ASSERT_EQ(log.size(), 2u) << c.config << " " << c.url;
    const std::string stored = home / "Library/Caches/corvalith-bridge/m.stl";
    if (c.stored) {
      EXPECT_EQ(log[1], "saved " + stored);
      EXPECT_EQ(readFile(stored), "solid m\nendsolid m\n") << c.url;
    } else {
      EXPECT_NE(log[1].find("protocol version"), std::string::npos) << log[1];
    }
  }
}

// The test build's trust variables reach only the test build: the product,
// given the same environment, still verifies against the system's trust and
// refuses the test CA's server, while the test build stores the model.
TEST(DownloadTls, OnlyTheTestBuildTakesTheTrustVariables) {
  TestHttpServer tls(TestHttpServer::Options{.tls = true});
  tls.route("/m.stl", ok("solid m\nendsolid m\n"));
  TempDir cas;
  addToHashedDir(cas.path, tls.caFile());
  for (bool testBuild : {false, true}) {
    TempDir home;
    mkdirAll(home / "bin", 0755);
    makeExecutable(home / "bin/open", "#!/bin/sh\nexit 0\n");
    RunOptions options;
    if (testBuild) options.exe = CORVALITH_BRIDGE_TESTHOOKS_EXE;
    options.env = {{"HOME", home.path},
                   {"PATH", home / "bin"},
                   {"CORVALITH_TEST_CA_DIR", cas.path},
                   {"CORVALITH_TEST_CA_FILE", tls.caFile()}};
    RunResult r = runBridge(
        {"corvalith://open?filename=m.stl&url=" + percentEncode(tls.url("/m.stl"))}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> log = logMessages(defaultLogPath(home.path));
    const bool stored = present(home / "Library/Caches/corvalith-bridge/m.stl");
    if (testBuild) {
      EXPECT_TRUE(stored) << (log.empty() ? "" : log.back());
    } else {
      EXPECT_FALSE(stored) << "the product trusted the test CA";
      ASSERT_EQ(log.size(), 2u);
      EXPECT_NE(log[1].find("SSL certificate problem"), std::string::npos) << log[1];
    }
  }
}

// Whatever stands at the CA's subject-hash name, a hop whose trust fails to
// load through the folder gets its one more try with the bundle: a file that is
// no certificate, a certificate that does not parse, and a device, which the
// folder check passes over for the bundle from the start. A bundle that does
// not vouch either fails as the bundle alone would, after that one more try.
TEST(DownloadTls, AFolderEntryThatFailsToLoadLeavesItToTheBundle) {
  TempDir pkiDir;
  const std::string otherCA = writeTestPki(pkiDir.path).caFile;
  enum class Entry { Garbage, BrokenCertificate, DevZero };
  struct Case {
    const char* name;
    Entry entry;
    bool viaProxy;
    bool bundleHasCA;
    bool stored;
    int connections;
  } cases[] = {
      {"garbage", Entry::Garbage, false, true, true, 2},
      {"a broken certificate", Entry::BrokenCertificate, false, true, true, 2},
      {"/dev/zero", Entry::DevZero, false, true, true, 1},
      {"proxy: garbage", Entry::Garbage, true, true, true, 2},
      {"proxy: /dev/zero", Entry::DevZero, true, true, true, 1},
      {"garbage, and a bundle without the CA", Entry::Garbage, false, false, false, 2},
  };
  for (const auto& c : cases) {
    TestHttpServer server(TestHttpServer::Options{.tls = true});
    server.route("/m", ok("secure"));
    TempDir folder;
    const std::string atHash = folder / hashLinkName(server.caFile());
    switch (c.entry) {
      case Entry::Garbage:
        writeFile(atHash, "not a certificate\n");
        break;
      case Entry::BrokenCertificate:
        writeFile(atHash, "-----BEGIN CERTIFICATE-----\nMIIBAAAA\n-----END CERTIFICATE-----\n");
        break;
      case Entry::DevZero:
        ASSERT_EQ(symlink("/dev/zero", atHash.c_str()), 0);
        break;
    }
    ProxyEnv env;
    env.HTTPProxy = "https://127.0.0.1:" + std::to_string(server.port());
    DownloadOptions options;
    options.CADir = folder.path;
    options.CABundle = c.bundleHasCA ? server.caFile() : otherCA;
    if (c.viaProxy) options.Proxy = &env;
    std::string url = c.viaProxy ? "http://0.0.0.0:9/m" : server.url("/m");
    Fetch f;
    std::string got = errorText(f.run(url, options));
    EXPECT_EQ(server.connections(), c.connections) << c.name;
    if (c.stored) {
      EXPECT_EQ(got, "ok") << c.name;
      EXPECT_EQ(readFile(f.target), "secure") << c.name;
    } else {
      DownloadOptions bundleAlone;
      bundleAlone.CABundle = otherCA;
      Fetch g;
      EXPECT_EQ(got, errorText(g.run(url, bundleAlone))) << c.name;
      EXPECT_FALSE(present(f.target)) << c.name;
    }
  }
}

// Nothing the trust's set-up reads may hold the program: a FIFO at the CA's
// subject-hash name, OPENSSL_CONF naming a FIFO (on a plain link too, which a
// libcurl that reads the configuration when it starts would read it for) and a
// FIFO for the bundle. Each run ends well within its deadline: stored through
// the bundle, or, with no bundle to read, failed.
TEST(DownloadTls, NoFifoInTheTrustHoldsTheProgram) {
  TestHttpServer tls(TestHttpServer::Options{.tls = true});
  TestHttpServer plain;
  tls.route("/m.stl", ok("solid m\nendsolid m\n"));
  plain.route("/m.stl", ok("solid m\nendsolid m\n"));
  struct Case {
    const char* name;
    bool fifoAtHash;
    bool fifoConfig;
    bool fifoBundle;
    bool viaTls;
    const char* failure;  // "": stored, else a part of the logged error
  } cases[] = {
      {"a FIFO at the hash name", true, false, false, true, ""},
      {"OPENSSL_CONF names a FIFO", false, true, false, true, ""},
      {"OPENSSL_CONF names a FIFO, plain link", false, true, false, false, ""},
      {"the bundle is a FIFO", false, false, true, true, "is not a regular file"},
  };
  for (const auto& c : cases) {
    TempDir home, work;
    mkdirAll(home / "bin", 0755);
    makeExecutable(home / "bin/open", "#!/bin/sh\nexit 0\n");
    mkdirAll(work / "cas", 0755);
    std::optional<TestFifo> atHash, config, bundle;
    if (c.fifoAtHash) {
      atHash.emplace(work / ("cas/" + hashLinkName(tls.caFile())), false);
    } else if (!c.fifoBundle) {
      addToHashedDir(work / "cas", tls.caFile());
    }
    if (c.fifoConfig) config.emplace(work / "openssl.cnf", false);
    if (c.fifoBundle) bundle.emplace(work / "bundle.pem", false);
    RunOptions options;
    options.exe = CORVALITH_BRIDGE_TESTHOOKS_EXE;
    options.deadlineMs = 20000;
    options.env = {{"HOME", home.path},
                   {"PATH", home / "bin"},
                   {"CORVALITH_TEST_CA_DIR", work / "cas"},
                   {"CORVALITH_TEST_CA_FILE", c.fifoBundle ? bundle->path : tls.caFile()}};
    if (config) options.env["OPENSSL_CONF"] = config->path;
    const std::string url = c.viaTls ? tls.url("/m.stl") : plain.url("/m.stl");
    RunResult r = runBridge({"corvalith://open?filename=m.stl&url=" + percentEncode(url)}, options);
    if (r.timedOut) {
      ADD_FAILURE() << c.name << ": still running at the deadline";
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    std::vector<std::string> log = logMessages(defaultLogPath(home.path));
    if (log.size() != 2u) {
      ADD_FAILURE() << c.name << ": " << log.size() << " log lines";
      continue;
    }
    const std::string stored = home / "Library/Caches/corvalith-bridge/m.stl";
    if (std::string(c.failure).empty()) {
      EXPECT_EQ(log[1], "saved " + stored) << c.name;
      EXPECT_EQ(readFile(stored), "solid m\nendsolid m\n") << c.name;
    } else {
      EXPECT_NE(log[1].find(c.failure), std::string::npos) << c.name << ": " << log[1];
      EXPECT_FALSE(present(stored)) << c.name;
    }
  }
}
