// Fake brokers (`open`, `gio`, `xdg-open`) as shell scripts, and the slicer
// one of them starts, for the tests of how a broker's end is told. Each fake is
// a /bin/sh script whose standard error is whatever the bridge gave it.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "support.h"

// Files in a test folder through which a test and its fakes meet.
struct BrokerFakes {
  std::string release;     // made by the test: the stand-in slicer and a running broker go on
  std::string slicerDone;  // "done" once the stand-in has written everything
  std::string brokerDone;  // "done" once a broker kept running has been released and ends

  explicit BrokerFakes(const std::string& dir)
      : release(dir + "/release"),
        slicerDone(dir + "/slicer-done"),
        brokerDone(dir + "/broker-done") {}

  // Shell text that waits, at most 10 s, for the release file.
  std::string awaitRelease() const {
    return "i=0; while [ ! -e '" + release +
           "' ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done";
  }

  // Shell text that starts the stand-in slicer in the background, with the
  // broker's standard error: it writes more than a pipe holds, waits for the
  // release, writes as much again, after the bridge has read what it wanted
  // and let go of its descriptor, and notes "done" only when every write
  // succeeded. A pipe would have stalled the first writes or ended the later
  // ones with SIGPIPE.
  std::string startSlicer() const {
    const std::string burst = "yes 'slicer output' | head -c 300000 >&2";
    return "( " + burst + " && { " + awaitRelease() + "; } && " + burst + " && echo done > '" +
           slicerDone + "' ) &\n";
  }

  // Shell text for a broker that outlives any wait: it writes to its standard
  // error until the release, then notes "done" and exits 0.
  std::string keepRunning() const {
    return "i=0; while [ ! -e '" + release +
           "' ] && [ $i -lt 1000 ]; do echo 'still dispatching' >&2; sleep 0.01; "
           "i=$((i+1)); done\necho done > '" +
           brokerDone + "'\n";
  }

  // Lets the stand-in slicer and a running broker go on.
  void letGo() const { writeFile(release, ""); }

  // Waits, at most waitMs, for "done" in one of the files above.
  static bool noted(const std::string& path, int waitMs = 15000) {
    for (int i = 0; i < waitMs / 10 && readFile(path) != "done\n"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return readFile(path) == "done\n";
  }
};

// Writes a fake broker at path: /bin/sh running body with the system's tools,
// whatever PATH the test gave the bridge.
inline void writeBroker(const std::string& path, const std::string& body) {
  makeExecutable(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body + "\n");
}
