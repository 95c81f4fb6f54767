// What a launch probe (tests/launch_probe.cc) wrote about how it was started:
// its process id, argument zero, arguments, folder, open descriptors and signal
// state.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProbeRecord {
  bool found = false;  // the probe ran and wrote its record in time
  pid_t pid = 0;
  std::string argv0;
  std::vector<std::string> args;
  std::string cwd;
  std::vector<std::string> fds, ignored, blocked;
};

// Waits, at most waitMs, for the record file at path and reads it.
ProbeRecord waitProbeRecord(const std::string& path, int waitMs = 10000);
