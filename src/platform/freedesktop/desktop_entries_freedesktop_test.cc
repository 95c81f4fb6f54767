// Desktop-entry lookup: the folder order, and the entries that count as none.
#include "platform/freedesktop/desktop_entries_freedesktop.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support.h"

namespace {

TEST(DesktopEntries, FirstFileForTheIdWins) {
  struct Entry {
    std::string folder;  // "user", "a" or "b": the data home, then XDG_DATA_DIRS a:b
    std::string text;
  };
  const std::string plain = "[Desktop Entry]\nType=Application\nName=S\nExec=s %F\n";
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string want;  // the folder whose entry is found, or ""
  } cases[] = {
      {"none", {}, ""},
      {"system folders in order", {{"b", plain}, {"a", plain}}, "a"},
      {"the user's folder first", {{"a", plain}, {"user", plain}}, "user"},
      {"a hidden user copy hides the system's",
       {{"a", plain}, {"user", "[Desktop Entry]\nHidden=true\n"}},
       ""},
      {"Hidden in another group counts for nothing",
       {{"a", plain + "[Desktop Action x]\nHidden=true\n"}},
       "a"},
      {"TryExec missing", {{"a", plain + "TryExec=/nonexistent/slicer\n"}}, ""},
      {"TryExec found through PATH", {{"a", plain + "TryExec = sh\n"}}, "a"},
      {"TryExec not on PATH", {{"a", plain + "TryExec=no-such-slicer-here\n"}}, ""},
      // A file written with CRLF lines reads as one written with LF.
      {"a hidden user copy with CRLF lines",
       {{"a", plain}, {"user", "[Desktop Entry]\r\nHidden=true\r\n"}},
       ""},
      {"TryExec with CRLF lines", {{"a", "[Desktop Entry]\r\nExec=s\r\nTryExec = sh\r\n"}}, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir box;
    ScopedEnv env({{"HOME", box / "home"},
                   {"XDG_DATA_HOME", box / "user"},
                   {"XDG_DATA_DIRS", box / "a" + ":" + box / "b"},
                   {"PATH", "/usr/bin:/bin"}});
    for (const Entry& e : c.entries) {
      std::system(("mkdir -p '" + box / e.folder + "/applications'").c_str());
      writeFile(box / e.folder + "/applications/org.example.S.desktop", e.text);
    }
    EXPECT_EQ(findDesktopEntry("org.example.S.desktop"),
              c.want.empty() ? "" : box / c.want + "/applications/org.example.S.desktop");
  }
}

TEST(DesktopEntries, OnlyRegularFilesAndPlainNames) {
  TempDir box;
  ScopedEnv env({{"XDG_DATA_HOME", box / "user"}, {"XDG_DATA_DIRS", box.path}});
  std::system(
      ("mkdir -p '" + box / "user/applications/dir.desktop' '" + box / "applications'").c_str());
  writeFile(box / "applications/dir.desktop", "[Desktop Entry]\nExec=s\n");
  // A folder in the user's folder is passed over; a FIFO is never opened.
  EXPECT_EQ(findDesktopEntry("dir.desktop"), box / "applications/dir.desktop");
  TestFifo fifo(box / "user/applications/fifo.desktop", false);
  EXPECT_EQ(findDesktopEntry("fifo.desktop"), "");
  for (const char* name : {"", ".", "..", "../applications/dir.desktop"}) {
    EXPECT_EQ(findDesktopEntry(name), "") << name;
  }
}

}  // namespace
