// The program's modes, chosen from the first argument: the default launch (no
// argument), help, the self-installer, or one link. Gives the exit status.
#pragma once

#include "download_options.h"
#include "install.h"

// What the modes run with besides the command line: the product's entry passes
// the system's registration tool and the default download options; only the
// tests' build of the program passes a tool or a trust of its own.
struct ProgramOptions {
  InstallOptions Install;
  DownloadOptions Download;
};

// Runs the mode argv asks for.
int runCommandLine(int argc, char** argv, const ProgramOptions& options);
