// The program's modes, chosen from the first argument: the default launch (no
// argument), help, the self-installer, or one link. Gives the exit status.
#pragma once

#include "install.h"

// Runs the mode argv asks for; install is what the self-installer runs, so an
// entry point other than the product's can pass a registration tool of its own.
int runCommandLine(int argc, char** argv, const InstallOptions& install);
