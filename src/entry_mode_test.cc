// The dispatch table of main: every mode, the trimming, the words that look
// like command words but are links, and the process serial number form.
#include "entry_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* modeName(EntryMode m) {
  switch (m) {
    case EntryMode::Listener:
      return "listener";
    case EntryMode::Usage:
      return "usage";
    case EntryMode::Install:
      return "install";
    case EntryMode::Uninstall:
      return "uninstall";
    case EntryMode::Version:
      return "version";
    case EntryMode::OpenRequest:
      return "open request";
  }
  return "?";
}

TEST(EntryMode, FirstArgumentChoosesTheMode) {
  struct Case {
    std::vector<const char*> args;  // after the program's name
    EntryMode mode;
    std::string arg;
  } cases[] = {
      {{}, EntryMode::Listener, ""},
      {{""}, EntryMode::Usage, ""},
      {{" \t\u00a0"}, EntryMode::Usage, ""},
      {{"-h"}, EntryMode::Usage, "-h"},
      {{"--help"}, EntryMode::Usage, "--help"},
      {{"install"}, EntryMode::Install, "install"},
      {{"  --install  "}, EntryMode::Install, "--install"},
      {{"--install", "corvalith://open?url=x"}, EntryMode::Install, "--install"},
      {{"corvalith://open?url=x", "--help"}, EntryMode::OpenRequest, "corvalith://open?url=x"},
      {{"--Install"}, EntryMode::OpenRequest, "--Install"},
      {{" --uninstall\n"}, EntryMode::Uninstall, "--uninstall"},
      {{"--uninstall", "--install"}, EntryMode::Uninstall, "--uninstall"},
      {{"uninstall"}, EntryMode::OpenRequest, "uninstall"},
      {{"--Uninstall"}, EntryMode::OpenRequest, "--Uninstall"},
      {{"-help"}, EntryMode::OpenRequest, "-help"},
      {{"--h"}, EntryMode::OpenRequest, "--h"},
      {{" --version\n"}, EntryMode::Version, "--version"},
      {{"--version", "corvalith://open?url=x"}, EntryMode::Version, "--version"},
      {{"corvalith://open?url=x", "--version"}, EntryMode::OpenRequest, "corvalith://open?url=x"},
      // Only that one spelling is the version's word.
      {{"version"}, EntryMode::OpenRequest, "version"},
      {{"-version"}, EntryMode::OpenRequest, "-version"},
      {{"--Version"}, EntryMode::OpenRequest, "--Version"},
      {{"-v"}, EntryMode::OpenRequest, "-v"},
      {{"-V"}, EntryMode::OpenRequest, "-V"},
      // A process serial number from Launch Services is no argument at all, so
      // the get-URL event that follows it is received.
      {{"-psn_0_12345"}, EntryMode::Listener, ""},
      {{"-psn_0_12345", "--install"}, EntryMode::Listener, ""},
      {{" -psn_123_4 "}, EntryMode::Listener, ""},
      // Only that exact form: digits, one underscore, digits.
      {{"-psn_"}, EntryMode::OpenRequest, "-psn_"},
      {{"-psn_0"}, EntryMode::OpenRequest, "-psn_0"},
      {{"-psn_0_"}, EntryMode::OpenRequest, "-psn_0_"},
      {{"-psn__1"}, EntryMode::OpenRequest, "-psn__1"},
      {{"-psn_0_1_2"}, EntryMode::OpenRequest, "-psn_0_1_2"},
      {{"-psn_0_1x"}, EntryMode::OpenRequest, "-psn_0_1x"},
      {{"-psn_a_1"}, EntryMode::OpenRequest, "-psn_a_1"},
      {{"-PSN_0_1"}, EntryMode::OpenRequest, "-PSN_0_1"},
      {{"--psn_0_1"}, EntryMode::OpenRequest, "--psn_0_1"},
      {{"-psn_\u0661_1"}, EntryMode::OpenRequest, "-psn_\u0661_1"},  // Arabic-Indic one
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"corvalith-bridge"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string shown = c.args.empty() ? "(none)" : std::string("\"") + c.args[0] + "\"";
    EntryChoice got = chooseEntryMode(static_cast<int>(argv.size()), argv.data());
    EXPECT_STREQ(modeName(got.Mode), modeName(c.mode)) << shown;
    EXPECT_EQ(got.Arg, c.arg) << shown;
  }
}

}  // namespace
