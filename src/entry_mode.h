// The choice of the program's mode from its command line: a pure function of the
// arguments, so the dispatch rules are tested without starting a process. It
// never reads settings, writes the log or prints.
#pragma once

#include <string>

enum class EntryMode { Listener, Usage, Install, Uninstall, Version, OpenRequest };

struct EntryChoice {
  EntryMode Mode;
  std::string Arg;  // the trimmed first argument; the link for OpenRequest
};

// Only the first argument after the program's name counts. No argument, or a
// process serial number that Launch Services passes ("-psn_<digits>_<digits>"),
// is the listener; "", "-h", "--help" the usage; "install", "--install" the
// installer; "--uninstall" the uninstaller; "--version" the version (no link
// can have either form); anything else one link.
EntryChoice chooseEntryMode(int argc, const char* const* argv);
