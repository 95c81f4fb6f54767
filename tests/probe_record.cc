#include "probe_record.h"

#include <sys/stat.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "support.h"

ProbeRecord waitProbeRecord(const std::string& path, int waitMs) {
  struct stat st;
  for (int i = 0; i < waitMs / 10 && stat(path.c_str(), &st) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ProbeRecord r;
  if (stat(path.c_str(), &st) != 0) return r;
  r.found = true;
  std::istringstream in(readFile(path));
  std::string line;
  while (std::getline(in, line)) {
    size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), value = line.substr(sp + 1);
    if (key == "pid") r.pid = static_cast<pid_t>(std::stol(value));
    if (key == "argv0") r.argv0 = value;
    if (key == "arg") r.args.push_back(value);
    if (key == "cwd") r.cwd = value;
    if (key == "fd") r.fds.push_back(value);
    if (key == "ignored") r.ignored.push_back(value);
    if (key == "blocked") r.blocked.push_back(value);
  }
  return r;
}
