// The cost of choosing a free name when many numbered copies already exist:
// uniquePath makes one status query per taken candidate.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "env.h"
#include "file_paths.h"
#include "naming.h"

// Fills a fresh temporary folder with taken names, times repeated uniquePath calls against it and
// prints the mean cost; the exit status is 0 only if the last call chose the expected name.
int main(int argc, char** argv) {
  const int copies = argc > 1 ? std::atoi(argv[1]) : 10000;
  std::string dir = joinPath(tempDir(), "cvb-naming-bench-XXXXXX");
  if (!mkdtemp(dir.data())) return 1;
  auto touch = [](const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  };
  touch(dir + "/model.stl");
  // The unnumbered file counts as one copy, so numbering stops at copies - 1: with 3, model-1 and
  // model-2 are taken and model-3 is free.
  for (int i = 1; i < copies; ++i) touch(dir + "/model-" + std::to_string(i) + ".stl");

  const int runs = 20;
  std::string chosen;
  auto start = std::chrono::steady_clock::now();
  // The loop creates no file under the chosen name, so the final check expects the same number
  // after 20 runs as after one.
  for (int r = 0; r < runs; ++r) chosen = uniquePath(dir, "model.stl");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double perCall = seconds / runs;
  std::printf("uniquePath with %d copies present: %.2f ms per call, %.0f ns per candidate -> %s\n",
              copies, perCall * 1e3, perCall * 1e9 / copies,
              chosen.substr(chosen.rfind('/') + 1).c_str());
  std::filesystem::remove_all(dir);
  // Compares only the path text, so the folder can already be gone.
  return chosen == dir + "/model-" + std::to_string(copies) + ".stl" ? 0 : 1;
}
