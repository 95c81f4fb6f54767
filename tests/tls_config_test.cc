// OpenSSL's configuration is read only when a link first needs TLS, and still
// governs it: a MinProtocol above what the server offers refuses a direct https
// link and the https hop after a redirect from http, while a MinProtocol the
// server meets lets both through. Runs the test build of the program, which
// trusts the server's test CA through its environment, with OPENSSL_CONF set.
#include <gtest/gtest.h>

#include "file_paths.h"
#include "http_server.h"
#include "support.h"

namespace {

std::string configWithMinProtocol(const std::string& version) {
  return "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = tls\n"
         "[tls]\nMinProtocol = " +
         version + "\n";
}

}  // namespace

TEST(TlsConfig, MinProtocolHoldsForDirectAndRedirectedLinks) {
  TestHttpServer tls(TestHttpServer::Options{.tls = true, .tls12Only = true});
  TestHttpServer plain;
  ScriptedResponse model;
  model.body = "solid m\nendsolid m\n";
  tls.route("/m.stl", model);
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
    ASSERT_EQ(log.size(), c.stored ? 1u : 2u) << c.config << " " << c.url;
    const std::string stored = home / "Library/Caches/corvalith-bridge/m.stl";
    if (c.stored) {
      EXPECT_EQ(readFile(stored), "solid m\nendsolid m\n") << c.url;
    } else {
      EXPECT_NE(log[1].find("protocol version"), std::string::npos) << log[1];
    }
  }
}
