// Taking the program's entry out of mimeapps.list: what `gio mime` writes, lists
// shared with other applications, and everything that must stay as it was.
#include "platform/freedesktop/mimeapps_freedesktop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Compared whole with the trimmed text before "=", so the text/plain line in the shared-lists case
// keeps the same desktop id.
constexpr char kType[] = "x-scheme-handler/corvalith";
// Matched against whole entries between semicolons, blanks trimmed, so an id that merely begins
// with it stays.
constexpr char kId[] = "corvalith-bridge.desktop";

// Whole texts are compared, so group headers, blank lines and line ends count too. In the shared
// list the closing ";" is set aside, the middle entry dropped, and "a.desktop;b.desktop" gets its
// ";" back. A rewritten line ends in a line feed even where the input's last line had none.
TEST(MimeApps, TakesOnlyOurEntryOut) {
  struct Case {
    const char* name;
    // A std::string, since the comment case is joined from kId at run time.
    std::string text;
    // std::nullopt means no entry was taken out; returning the text unchanged instead would fail
    // the comparison.
    std::optional<std::string> want;
  } cases[] = {
      {"as gio mime writes it",
       "[Default Applications]\nx-scheme-handler/corvalith=corvalith-bridge.desktop\n\n"
       "[Added Associations]\nx-scheme-handler/corvalith=corvalith-bridge.desktop;\n",
       "[Default Applications]\n\n[Added Associations]\n"},
      {"shared lists keep the others in order",
       "[Added Associations]\nx-scheme-handler/corvalith=a.desktop;corvalith-bridge.desktop;"
       "b.desktop;\ntext/plain=corvalith-bridge.desktop;\n",
       "[Added Associations]\nx-scheme-handler/corvalith=a.desktop;b.desktop;\n"
       "text/plain=corvalith-bridge.desktop;\n"},
      {"another default is the user's choice",
       "[Default Applications]\nx-scheme-handler/corvalith=other.desktop\n", std::nullopt},
      {"removed associations are the user's too",
       "[Removed Associations]\nx-scheme-handler/corvalith=corvalith-bridge.desktop;\n",
       std::nullopt},
      {"blanks and CRLF around the key",
       "# mine\r\n[Default Applications]\r\n x-scheme-handler/corvalith = corvalith-bridge.desktop "
       "\r\nimage/png=eog.desktop\r\n",
       "# mine\r\n[Default Applications]\r\nimage/png=eog.desktop\r\n"},
      {"a last line without a line feed",
       "[Default Applications]\nimage/png=eog.desktop\nx-scheme-handler/corvalith=a.desktop;"
       "corvalith-bridge.desktop",
       "[Default Applications]\nimage/png=eog.desktop\nx-scheme-handler/corvalith=a.desktop\n"},
      {"a longer id is another entry",
       "[Default Applications]\nx-scheme-handler/corvalith=corvalith-bridge.desktop.old\n",
       std::nullopt},
      {"a comment is never a key",
       "[Default Applications]\n#x-scheme-handler/corvalith=" + std::string(kId) + "\n",
       std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ carries on after a mismatch, so the name tells which case failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withoutHandler(c.text, kType, kId), c.want);
  }
}

}  // namespace
