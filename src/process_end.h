// The end of a command-line run, once its work is done and everything it wrote
// is written and closed.
#pragma once

[[noreturn]] void endCommandLineRun(int status);
