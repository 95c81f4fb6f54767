// How a start without an argument takes its links where they come on standard
// input rather than as the system's events, per platform:
// platform/bundle/link_input_bundle.cc (macOS's rules, on macos and posix:
// always listen; off macOS the input, then a wait to be ended, as the event
// loop waits) and
// platform/freedesktop/link_input_freedesktop.cc (the input, to its end; never a
// process left waiting behind a desktop start).
#pragma once

enum class NoArgumentStart {
  Listen,  // the links as they come, one at a time
  Usage,   // the usage text: a person at a terminal, where no link comes
  End,     // nothing: the desktop started the program without a link
};

// What this start without an argument does.
NoArgumentStart noArgumentStart();

// Whether the listener ends at the end of its input, or waits to be ended.
bool linksEndWithInput();
