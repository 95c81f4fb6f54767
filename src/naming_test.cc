#include "naming.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support.h"

TEST(Naming, SanitizeFilename) {
  struct Case {
    const char* what;
    std::string in, want;
  } cases[] = {
      {"empty", "", "model"},
      {"white space only", " \t\n\u00a0\u3000", "model"},
      {"lone slash", "/", "model"},
      {"slashes only", "///", "model"},
      {"three full stops", "...", "model"},
      {"full stops and blanks", ". . .  ..", "model"},
      {"three asterisks", "***", "model"},
      {"lone backslash", "\\", "model"},
      {"parent elements", "../../etc/passwd", "passwd"},
      {"trailing slash", "models/cube.stl/", "cube.stl"},
      {"last element is dots", "dir/ ..", "model"},
      {"backslash is no separator", "C:\\models\\cube.stl", "Cmodelscube.stl"},
      {"reserved characters", "my:model?.stl", "mymodel.stl"},
      {"all nine", "a\"*:<>?\\|b", "ab"},
      {"control characters inside", "cu\tb\ne\x01\x1f\r.stl", "cube.stl"},
      {"NUL inside", std::string("a\0b", 3), "ab"},
      {"delete and non-ASCII kept", "W\u00fcrfel\x7f \u4e2d.stl", "W\u00fcrfel\x7f \u4e2d.stl"},
      {"leading dot", ".hidden.stl", "hidden.stl"},
      {"trailing dots", "cube.stl...", "cube.stl"},
      {"dot reaches the start after a drop", ":.name", "name"},
      {"blanks reach the ends after drops", " \x01 .x. \x02 ", "x"},
      {"Unicode white space trimmed", "\u00a0 cube.stl\u2003\u0085", "cube.stl"},
      {"inner white space stays", "my cube\u00a0v2.stl", "my cube\u00a0v2.stl"},
      // Only blank and full stop are trimmed after the drop, so a no-break
      // space that a dropped character had shielded stays at the start.
      {"no-break space after a drop", ":\u00a0x", "\u00a0x"},
      {"zero-width space is no white space", "\u200bcube", "\u200bcube"},
      {"invalid byte", "a\xffz.stl", "a\ufffdz.stl"},
      {"truncated sequence at the end", "cube\xc3", "cube\ufffd"},
      {"overlong slash is no separator", "a\xc0\xafz", "a\ufffd\ufffdz"},
      {"encoded surrogate", "\xed\xa0\x80", "\ufffd\ufffd\ufffd"},
      {"replacement character stays", "\ufffd.stl", "\ufffd.stl"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizeFilename(c.in), c.want) << c.what;
}

TEST(Naming, SanitizeFilenameNeverShortens) {
  std::string name(10000, 'a');
  name += ".stl";
  EXPECT_EQ(sanitizeFilename(name), name);
}

namespace {

enum class Kind { File, Folder, LinkToFile, DanglingLink };

struct Entry {
  std::string name;
  Kind kind = Kind::File;
};

void makeEntry(const TempDir& dir, const Entry& e) {
  std::string path = dir / e.name;
  switch (e.kind) {
    case Kind::File:
      writeFile(path, "");
      break;
    case Kind::Folder:
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
      break;
    case Kind::LinkToFile:
      writeFile(dir / "target", "");
      ASSERT_EQ(symlink((dir / "target").c_str(), path.c_str()), 0) << path;
      break;
    case Kind::DanglingLink:
      ASSERT_EQ(symlink((dir / "gone").c_str(), path.c_str()), 0) << path;
      break;
  }
}

}  // namespace

TEST(Naming, UniquePathPicksFirstFreeCandidate) {
  struct Case {
    const char* what;
    std::vector<Entry> present;
    std::string name, want;
  } cases[] = {
      {"empty folder", {}, "cube.stl", "cube.stl"},
      {"taken twice", {{"cube.stl"}, {"cube-1.stl"}}, "cube.stl", "cube-2.stl"},
      {"a gap is filled", {{"cube.stl"}, {"cube-2.stl"}}, "cube.stl", "cube-1.stl"},
      {"plain name free", {{"cube-1.stl"}}, "cube.stl", "cube.stl"},
      {"last extension only", {{"a.tar.gz"}}, "a.tar.gz", "a.tar-1.gz"},
      {"no extension", {{"model"}}, "model", "model-1"},
      {"lone full stop is the extension", {{"notes."}}, "notes.", "notes-1."},
      {"name that is all extension", {{".stl"}}, ".stl", "-1.stl"},
      {"folder counts as taken", {{"cube.stl", Kind::Folder}}, "cube.stl", "cube-1.stl"},
      {"link to an entry is taken", {{"cube.stl", Kind::LinkToFile}}, "cube.stl", "cube-1.stl"},
      {"dangling link counts as free", {{"cube.stl", Kind::DanglingLink}}, "cube.stl", "cube.stl"},
      {"decimal past nine",
       {{"m.stl"},
        {"m-1.stl"},
        {"m-2.stl"},
        {"m-3.stl"},
        {"m-4.stl"},
        {"m-5.stl"},
        {"m-6.stl"},
        {"m-7.stl"},
        {"m-8.stl"},
        {"m-9.stl"},
        {"m-10.stl"}},
       "m.stl",
       "m-11.stl"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& e : c.present) makeEntry(dir, e);
    EXPECT_EQ(uniquePath(dir.path, c.name), dir / c.want) << c.what;
  }
}

TEST(Naming, UniquePathSkippingPassesOverNamesFoundTaken) {
  struct Case {
    const char* what;
    std::vector<Entry> present;
    std::vector<std::string> taken;  // names in the folder
    std::string want;
  } cases[] = {
      {"nothing taken", {}, {}, "cube.stl"},
      {"the plain name", {}, {"cube.stl"}, "cube-1.stl"},
      {"taken and present together", {{"cube-1.stl"}}, {"cube.stl", "cube-2.stl"}, "cube-3.stl"},
      {"a dangling link once found taken",
       {{"cube.stl", Kind::DanglingLink}},
       {"cube.stl"},
       "cube-1.stl"},
      {"a gap that was found taken", {{"cube.stl"}}, {"cube-1.stl"}, "cube-2.stl"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& e : c.present) makeEntry(dir, e);
    std::set<std::string> taken;
    for (const auto& name : c.taken) taken.insert(dir / name);
    EXPECT_EQ(uniquePathSkipping(dir.path, "cube.stl", taken), dir / c.want) << c.what;
  }
}

TEST(Naming, UniquePathJoinsLexically) {
  TempDir dir;
  EXPECT_EQ(uniquePath(dir / "missing", "cube.stl"), dir / "missing/cube.stl");
  EXPECT_EQ(uniquePath(dir.path + "//./", "cube.stl"), dir / "cube.stl");
  writeFile(dir / "cube.stl", "");
  EXPECT_EQ(uniquePath(dir.path + "/", "cube.stl"), dir / "cube-1.stl");
  EXPECT_EQ(uniquePath("", "cvb-surely-absent.stl"), "cvb-surely-absent.stl");
}

TEST(Naming, FileExistsFollowsLinksAndTreatsFailuresAsAbsence) {
  TempDir dir;
  writeFile(dir / "file", "x");
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(symlink((dir / "loop").c_str(), (dir / "loop").c_str()), 0);
  struct Case {
    std::string path;
    bool want;
  } cases[] = {
      {dir / "file", true},
      {dir / "folder", true},
      {dir / "link", true},
      {"/dev/null", true},
      {dir / "missing", false},
      {dir / "dangling", false},
      {dir / "loop", false},
      {dir / "file/below", false},  // a file where a folder must be
      {dir / std::string(NAME_MAX + 1, 'n'), false},
      {"", false},
      {dir.path + std::string("\0/file", 6), false},  // never asked as the cut-off path
  };
  for (const auto& c : cases) EXPECT_EQ(fileExists(c.path), c.want) << c.path;
}
