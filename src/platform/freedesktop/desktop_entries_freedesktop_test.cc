// Desktop-entry lookup: the folder order, the entries that count as none, and
// those that let a later folder's entry stand, as GIO looks an id up.
#include "platform/freedesktop/desktop_entries_freedesktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support.h"

namespace {

constexpr char kGapplication[] = "/usr/bin/gapplication";

TEST(DesktopEntries, FirstFileForTheIdWins) {
  struct Entry {
    std::string folder;  // "user", "a" or "b": the data home, then XDG_DATA_DIRS a:b
    std::string text;
    std::string file = "org.example.S.desktop";  // its name in the applications folder
  };
  const std::string plain = "[Desktop Entry]\nType=Application\nName=S\nExec=sh %F\n";
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string want;  // the folder whose entry is found, or ""
    std::string wantFile = "org.example.S.desktop";
  } cases[] = {
      {"none", {}, ""},
      {"system folders in order", {{"b", plain}, {"a", plain}}, "a"},
      {"the user's folder first", {{"a", plain}, {"user", plain}}, "user"},
      {"a hidden user copy hides the system's",
       {{"a", plain}, {"user", plain + "Hidden=true\n"}},
       ""},
      {"Hidden in another group counts for nothing",
       {{"a", plain + "[Desktop Action x]\nHidden=true\n"}},
       "a"},
      {"TryExec missing", {{"a", plain + "TryExec=/nonexistent/slicer\n"}}, ""},
      {"TryExec found through PATH", {{"a", plain + "TryExec = sh\n"}}, "a"},
      {"TryExec not on PATH", {{"a", plain + "TryExec=no-such-slicer-here\n"}}, ""},
      // A file written with CRLF lines reads as one written with LF.
      {"a hidden user copy with CRLF lines",
       {{"a", plain},
        {"user", "[Desktop Entry]\r\nType=Application\r\nExec=sh\r\nHidden=true\r\n"}},
       ""},
      {"TryExec with CRLF lines",
       {{"a", "[Desktop Entry]\r\nType=Application\r\nExec=sh\r\nTryExec = sh\r\n"}},
       "a"},
      // A user's copy GIO cannot load is passed over for the next folder's.
      {"a user's copy whose TryExec is gone",
       {{"a", plain}, {"user", plain + "TryExec=/nonexistent/slicer\n"}},
       "a"},
      {"a user's copy whose Exec program is gone (a deleted AppImage)",
       {{"b", plain}, {"a", "[Desktop Entry]\nType=Application\nExec=/gone/S.AppImage\n"}},
       "b"},
      {"a user's copy that is no application",
       {{"a", plain}, {"user", "[Desktop Entry]\nType=Link\nURL=x\n"}},
       "a"},
      {"no entry loads", {{"a", "[Desktop Entry]\nExec=sh\n"}, {"b", "garbage\n"}}, ""},
      // A hidden copy that GIO cannot load hides nothing when the id is looked
      // up (though GIO's list of all entries, its menus, leaves the id out).
      {"a user's hidden copy that is no application",
       {{"a", plain}, {"user", "[Desktop Entry]\nHidden=true\n"}},
       "a"},
      // An id with "-" names a file in a subfolder too, as GIO maps them.
      {"a subfolder of the applications folder",
       {{"a", plain, "org.example/S.desktop"}},
       "a",
       "org.example/S.desktop"},
      {"the id's own file before the subfolder's",
       {{"a", plain, "org.example/S.desktop"}, {"a", plain, "org.example-S.desktop"}},
       "a",
       "org.example-S.desktop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir box;
    ScopedEnv env({{"HOME", box / "home"},
                   {"XDG_DATA_HOME", box / "user"},
                   {"XDG_DATA_DIRS", box / "a" + ":" + box / "b"},
                   {"PATH", "/usr/bin:/bin"}});
    for (const Entry& e : c.entries) {
      std::system(("mkdir -p '" + box / e.folder + "/applications/org.example'").c_str());
      writeFile(box / e.folder + "/applications/" + e.file, e.text);
    }
    const std::string id =
        c.wantFile.find('/') != std::string::npos || c.wantFile.find('-') != std::string::npos
            ? "org.example-S.desktop"
            : "org.example.S.desktop";
    EXPECT_EQ(findDesktopEntry(id),
              c.want.empty() ? "" : box / c.want + "/applications/" + c.wantFile);
    // GIO finds the id in the same cases: gapplication looks ids up as
    // g_desktop_app_info_new does.
    if (access(kGapplication, X_OK) == 0) {
      RunOptions o;
      o.exe = kGapplication;
      o.env = {{"DISPLAY", std::nullopt}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
      RunResult r = runBridge({"list-actions", id.substr(0, id.size() - 8)}, o);
      EXPECT_EQ(r.status == 0, !c.want.empty()) << r.err;
    }
  }
}

TEST(DesktopEntries, OnlyRegularFilesAndPlainNames) {
  TempDir box;
  ScopedEnv env({{"XDG_DATA_HOME", box / "user"}, {"XDG_DATA_DIRS", box.path}});
  std::system(
      ("mkdir -p '" + box / "user/applications/dir.desktop' '" + box / "applications'").c_str());
  writeFile(box / "applications/dir.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n");
  // A folder in the user's folder is passed over; a FIFO is never opened.
  EXPECT_EQ(findDesktopEntry("dir.desktop"), box / "applications/dir.desktop");
  TestFifo fifo(box / "user/applications/fifo.desktop", false);
  EXPECT_EQ(findDesktopEntry("fifo.desktop"), "");
  // Nor does an id leave the folder through a subfolder named "..".
  for (const char* name :
       {"", ".", "..", "../applications/dir.desktop", "..-applications-dir.desktop"}) {
    EXPECT_EQ(findDesktopEntry(name), "") << name;
  }
}

}  // namespace
