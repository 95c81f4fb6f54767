// The desktop entry's text: how an executable path is written into Exec.
#include "platform/freedesktop/desktop_entry_text_freedesktop.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The want column is the text as it stands in the file, so a quote or backslash passes two layers.
// A '"' first becomes '\"' and then '\\"', and one backslash grows to two and then four. A tab or
// line break gets a single backslash, because only the string escape touches it.
TEST(DesktopEntryText, ExecArgument) {
  struct Case {
    std::string arg, want;
  } cases[] = {
      {"/home/ana/.local/bin/corvalith-bridge", "/home/ana/.local/bin/corvalith-bridge"},
      {"/home/a b/x", R"("/home/a b/x")"},
      {"/home/100%/x", "/home/100%%/x"},
      {"/home/a b%/x", R"("/home/a b%%/x")"},
      // Quoting escapes, then the string escape of every backslash.
      {R"(/h/"q"/x)", R"("/h/\\"q\\"/x")"},
      {R"(/h/back\slash)", R"("/h/back\\\\slash")"},
      {"/h/$HOME/`x`", R"("/h/\\$HOME/\\`x\\`")"},
      {"/h/it's", R"("/h/it's")"},
      {"/h/a=b;c", R"("/h/a=b;c")"},
      {"/h/tab\there", R"("/h/tab\there")"},
      {"/h/line\nfeed", R"("/h/line\nfeed")"},
      {"/h/ünï", "/h/ünï"},
  };
  for (const Case& c : cases) {
    Result<std::string> got = desktopExecArgument(c.arg);
    ASSERT_TRUE(got.ok()) << c.arg;
    EXPECT_EQ(got.value, c.want) << c.arg;
  }
  // 0xff is not valid UTF-8, and 0x01 and 0x7f are control characters with no escape here, so each
  // must be an error and not an altered path.
  for (std::string bad : {std::string("/h/\xff"), std::string("/h/\x01"), std::string("/h/\x7f")}) {
    EXPECT_FALSE(desktopExecArgument(bad).ok());
  }
}

TEST(DesktopEntryText, WholeEntry) {
  Result<std::string> text = desktopEntryText("/home/a b/.local/bin/corvalith-bridge");
  ASSERT_TRUE(text.ok());
  // The whole text is compared, so key order and the last line end count too; "%u" stands outside
  // the quotes that the blank in the path calls for.
  EXPECT_EQ(text.value,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Corvalith Bridge\n"
            "Exec=\"/home/a b/.local/bin/corvalith-bridge\" %u\n"
            "Icon=corvalith-bridge\n"
            "MimeType=x-scheme-handler/corvalith;\n"
            "NoDisplay=true\n"
            "Terminal=false\n");
}

}  // namespace
