/*
 * Checks how the text of config.json becomes a Config, and which folders are used for settings and
 * downloads. The parse tests hand a document straight to parseConfig and compare the whole record,
 * so a row also fails when a member it does not name has changed. The load tests go through
 * loadConfig and put a real file, or something that is no file, into a settings folder inside a
 * temporary one. That folder follows from environment variables, so the environment has to be set
 * before a folder is asked for or a file is loaded.
 */
#include "settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config_reader.h"
#include "file_paths.h"
#include "support.h"
#include "text.h"
#include "user_folders.h"

// GoogleTest finds this by argument-dependent lookup, so it stands in Config's own namespace, the
// global one, and not in the unnamed one below. Without it a failed comparison would show the
// record as raw bytes.
void PrintTo(const Config& cfg, std::ostream* os) {
  *os << "{DownloadDir=\"" << cfg.DownloadDir << "\" LogFile=\"" << cfg.LogFile << "\" Slicers={";
  // The map iterates in key order, so two records with the same slicers print them in the same
  // order whatever order the document had.
  for (const auto& [id, s] : cfg.Slicers) {
    *os << " \"" << id << "\": {Command=\"" << s.Command << "\" Args=" << formatList(s.Args) << "}";
  }
  *os << " } DefaultSlicer=\"" << cfg.DefaultSlicer
      << "\" OpenExtensions=" << formatList(cfg.OpenExtensions) << "}";
}

namespace {

// An empty argument equals a member the document never set: withDirs("/d", "") is the record
// expected when only download_dir was given. The other fields keep their defaults.
Config withDirs(std::string downloadDir, std::string logFile) {
  Config cfg;
  cfg.DownloadDir = std::move(downloadDir);
  cfg.LogFile = std::move(logFile);
  return cfg;
}

// Read the nested braces from the outside in: {{"a", {"/c", {}}}} is a table of one entry with id
// "a", command "/c" and no arguments. {{"a", {}}} still holds an entry, an empty one, and so
// differs from a record without slicers.
Config withSlicers(std::map<std::string, SlicerConfig> slicers) {
  Config cfg;
  cfg.Slicers = std::move(slicers);
  return cfg;
}

// One document and the record it must give. A want of {} is the default Config, so such a row says
// that nothing was applied.
struct DocCase {
  const char* what;
  std::string doc;
  Config want;
};

// EXPECT and not ASSERT, so that one bad row does not hide those after it. A failure is reported
// at this line whichever test called, hence the row's name and document in the message.
void checkDocs(const std::vector<DocCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(parseConfig(c.doc), c.want) << c.what << ": " << c.doc;
}

// A HOME of the test's own that the platform's settings folder follows, wherever
// in it the platform keeps that folder: a variable of a platform's own that would
// name it elsewhere (XDG_CONFIG_HOME on Linux desktops) is unset.
struct OwnHome {
  // The order of these three members matters, since they are initialised from top to bottom: the
  // folder must exist before HOME can name it, and HOME must be set before userSettingsFolder() is
  // asked. They are destroyed in reverse, the environment change before the folder.
  TempDir dir;
  ScopedEnv env{EnvChanges{{"HOME", dir.path}, {"XDG_CONFIG_HOME", std::nullopt}}};
  std::string settings = userSettingsFolder();
};

}  // namespace

// Without a HOME, every platform's settings and download folders are in the
// temporary folder (the folders under a HOME are each platform's own: see the
// user_folders tests beside the platform files).
TEST(SettingsFolders, FallBackFromTmpdirToTmp) {
  // Unset and empty variables must give the same answer, so both have a row. TMPDIR is cleaned
  // before the folder's name is added: "/private//tmp/./x" gives
  // "/private/tmp/x/corvalith-bridge", and a trailing slash is not doubled.
  struct Case {
    const char* what;
    EnvChanges env;
    std::string configDir, downloadDir;
  } cases[] = {
      {"HOME and TMPDIR unset",
       {{"HOME", std::nullopt}, {"TMPDIR", std::nullopt}},
       "/tmp/corvalith-bridge",
       "/tmp/corvalith-bridge"},
      {"HOME and TMPDIR empty",
       {{"HOME", ""}, {"TMPDIR", ""}},
       "/tmp/corvalith-bridge",
       "/tmp/corvalith-bridge"},
      {"TMPDIR with trailing slash",
       {{"HOME", std::nullopt}, {"TMPDIR", "/var/folders/xy/T/"}},
       "/var/folders/xy/T/corvalith-bridge",
       "/var/folders/xy/T/corvalith-bridge"},
      {"TMPDIR uncleaned",
       {{"HOME", ""}, {"TMPDIR", "/private//tmp/./x"}},
       "/private/tmp/x/corvalith-bridge",
       "/private/tmp/x/corvalith-bridge"},
  };
  for (const auto& c : cases) {
    ScopedEnv env(c.env);
    // Done here for each row, so that a value from the developer's own desktop cannot replace the
    // fallback under test.
    env.set("XDG_CONFIG_HOME", std::nullopt);  // a platform's own name for the folder
    EXPECT_EQ(configDir(), c.configDir) << c.what;
    // The default record has an empty DownloadDir, which sends resolveDownloadDir on to the
    // platform's folder.
    EXPECT_EQ(resolveDownloadDir(Config{}), c.downloadDir) << c.what;
  }
}

// HOME is set so that an expansion would show: "~/models" must not come back as
// "/Users/me/models". The other paths would change if they were cleaned or made absolute.
TEST(SettingsFolders, DownloadDirIsTakenAsWritten) {
  ScopedEnv env(EnvChanges{{"HOME", "/Users/me"}});
  for (std::string dir : {"~/models", "/Users/Shared/3D models/", "./a//b/../c", "rel"}) {
    EXPECT_EQ(resolveDownloadDir(withDirs(dir, "")), dir);
  }
}

TEST(SettingsLoad, ReadsConfigJsonFromTheSettingsFolder) {
  OwnHome home;
  const std::string& dir = home.settings;
  // Stops the test before it writes anything if the settings folder is not inside the temporary
  // HOME, where it could be the user's real one. The added "/" keeps a sibling that merely starts
  // with the same name from passing.
  ASSERT_TRUE(hasPrefix(dir, home.dir.path + "/")) << dir;
  // False means success here. The test has to make the folder itself, because loadConfig creates
  // none.
  ASSERT_FALSE(mkdirAll(dir, 0755));
  writeFile(dir + "/config.json", R"({"download_dir": "/d", "slicers": {"x": {"command": "/c"}}})");
  LoadedConfig loaded = loadConfig();
  EXPECT_EQ(loaded.CfgDir, dir);
  Config want = withDirs("/d", "");
  // Indexing creates the entry with empty Args, just what a slicer object without "args" gives.
  want.Slicers["x"].Command = "/c";
  EXPECT_EQ(loaded.Cfg, want);
}

TEST(SettingsLoad, TmpdirSettingsFolderWithoutHome) {
  TempDir tmp;
  // TMPDIR ends in a slash here, yet the folder compared below must have a single one before its
  // name.
  ScopedEnv env(EnvChanges{
      {"HOME", std::nullopt}, {"TMPDIR", tmp.path + "/"}, {"XDG_CONFIG_HOME", std::nullopt}});
  ASSERT_FALSE(mkdirAll(tmp / "corvalith-bridge", 0755));
  writeFile(tmp / "corvalith-bridge/config.json", R"({"log_file": "/l"})");
  LoadedConfig loaded = loadConfig();
  EXPECT_EQ(loaded.CfgDir, tmp / "corvalith-bridge");
  EXPECT_EQ(loaded.Cfg, withDirs("", "/l"));
}

TEST(SettingsLoad, EveryFailureGivesTheEmptyRecordAndWritesNothing) {
  // Root may read anything, so unreadable files stand in as things that are
  // no regular file: a folder and a FIFO, which must not hang the read.
  enum Kind { Missing, NoFolder, Folder, Fifo, Invalid };
  // Each kind gets a fresh HOME, so nothing left by one can serve the next. Missing has the folder
  // but no file in it; NoFolder lacks the folder too.
  for (Kind kind : {Missing, NoFolder, Folder, Fifo, Invalid}) {
    OwnHome home;
    const std::string& dir = home.settings;
    ASSERT_TRUE(hasPrefix(dir, home.dir.path + "/")) << dir;
    std::string file = dir + "/config.json";
    if (kind != NoFolder) {
      ASSERT_FALSE(mkdirAll(dir, 0755));
    }
    if (kind == Folder) {
      ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
    }
    if (kind == Fifo) {
      // Opening a FIFO to read waits for a writer, and there is none. If the check for a regular
      // file were lost, this test would hang rather than fail.
      ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    }
    // The error, a trailing comma, comes after a good member, so a reader that kept what it had
    // read so far would give "/d" and not the empty record.
    if (kind == Invalid) writeFile(file, R"({"download_dir": "/d",})");

    LoadedConfig loaded = loadConfig();
    // The kind prints as its number: 0 for Missing, 1 NoFolder, 2 Folder, 3 Fifo, 4 Invalid.
    EXPECT_EQ(loaded.Cfg, Config{}) << kind;
    // The folder is filled in even when the read fails, because the start of the program passes it
    // on to the logging setup.
    EXPECT_EQ(loaded.CfgDir, dir) << kind;
    struct stat st;
    if (kind == NoFolder) {
      EXPECT_NE(stat(dir.c_str(), &st), 0) << "settings folder created";
    }
    if (kind == Missing) {
      EXPECT_NE(stat(file.c_str(), &st), 0) << "settings file created";
    }
    if (kind == Invalid) {
      // The broken file must still hold the same text: loading neither repairs nor empties it.
      EXPECT_EQ(readFile(file), R"({"download_dir": "/d",})");
    }
  }
}

TEST(SettingsParse, ExampleFile) {
  Config want = withDirs("/Users/Shared/3D models", "/Users/Shared/Logs/bridge.log");
  // The braces fill Command, then Args; this slicer has no "args" in the document, which gives an
  // empty list.
  want.Slicers["bambustudio"] = {"/Applications/BambuStudio.app", {}};
  want.Slicers["myslicer"] = {"/opt/slicer/bin/slice", {"--open", "--quiet"}};
  EXPECT_EQ(parseConfig(R"({
  "download_dir": "/Users/Shared/3D models",
  "log_file": "/Users/Shared/Logs/bridge.log",
  "slicers": {
    "bambustudio": { "command": "/Applications/BambuStudio.app" },
    "myslicer": { "command": "/opt/slicer/bin/slice", "args": ["--open", "--quiet"] }
  }
})"),
            want);
}

// Nothing from a document that is not valid JSON.
TEST(SettingsParse, InvalidDocumentAppliesNothing) {
  // Most rows hold a good download_dir before or beside the error, so that applying members while
  // reading would leave "/d" behind and fail the row.
  checkDocs({
      {"empty file", "", {}},
      {"blanks only", " \n", {}},
      {"trailing comma", R"({"download_dir": "/d",})", {}},
      {"line comment", R"({"download_dir": "/d"} // note)", {}},
      {"block comment", R"(/* note */ {"download_dir": "/d"})", {}},
      {"single quotes", R"({'download_dir': '/d'})", {}},
      {"second top-level value", R"({"download_dir": "/d"} {"log_file": "/l"})", {}},
      {"text after the value", R"({"download_dir": "/d"} x)", {}},
      {"error after valid members", R"({"download_dir": "/d", "log_file": "/l", "x": })", {}},
      {"unclosed", R"({"download_dir": "/d")", {}},
      {"raw line feed in a string", "{\"download_dir\": \"/a\nb\"}", {}},
      // The reader refuses these two, which RFC 8259 allows; see parseConfig.
      {"number beyond a double", R"({"download_dir": "/d", "n": 1e400})", {}},
      {"lone surrogate escape", R"({"download_dir": "/d", "log_file": "\ud800"})", {}},
  });
  // The counterpart of the last two rows: a whole surrogate pair and a number that fits a double
  // are accepted. The pair d83d, de00 gives 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600.
  EXPECT_EQ(parseConfig(R"({"download_dir": "\ud83d\ude00", "n": 1e308})"),
            withDirs("\U0001F600", ""));
}

// Keys match by simple case folding; slicer ids stay exact.
TEST(SettingsParse, KeysMatchBySimpleCaseFolding) {
  // Simple folding maps one character to one character. The long s becomes s, so that key matches;
  // the ligature would need two letters, so it does not. The Kelvin sign does fold, but the key
  // then reads "download_dirk", which is no known name. Ids such as " orca " are stored as they
  // are, although resolveSlicerCommand looks up a trimmed, lower-case id.
  checkDocs({
      {"upper case", R"({"DOWNLOAD_DIR": "/d", "LOG_FILE": "/l"})", withDirs("/d", "/l")},
      {"mixed case", R"({"Download_Dir": "/d"})", withDirs("/d", "")},
      {"no underscore", R"({"downloaddir": "/d"})", {}},
      {"camel case", R"({"downloadDir": "/d"})", {}},
      {"hyphen", R"({"download-dir": "/d", "log-file": "/l"})", {}},
      {"long s folds to s", "{\"\u017flicers\": {\"a\": {\"command\": \"/c\"}}}",
       withSlicers({{"a", {"/c", {}}}})},
      {"long s as an escape", R"({"\u017fLICERS": {"a": {"command": "/c"}}})",
       withSlicers({{"a", {"/c", {}}}})},
      {"capital dotted I is no i", "{\"download_d\u0130r\": \"/d\"}", {}},
      {"dotless i is no i", "{\"log_f\u0131le\": \"/l\"}", {}},
      {"ligature does not expand", "{\"log_\ufb01le\": \"/l\"}", {}},
      {"Kelvin sign folds to k only", "{\"download_dir\u212a\": \"/d\"}", {}},
      {"slicer object keys fold too", R"({"slicers": {"a": {"COMMAND": "/c", "Args": ["x"]}}})",
       withSlicers({{"a", {"/c", {"x"}}}})},
      {"slicer ids are exact",
       R"({"slicers": {"BambuStudio": {"command": "/b"}, " orca ": {"command": "/o"}}})",
       withSlicers({{"BambuStudio", {"/b", {}}}, {" orca ", {"/o", {}}}})},
  });
}

// Other members are ignored, and so is everything inside them.
TEST(SettingsParse, UnknownMembersIgnoredAtBothLevels) {
  // A known name counts only at its own level. The "extra" object comes before "command", so the
  // reader must skip the nested value whole and then go on with the members after it.
  checkDocs({
      {"top level", R"({"theme": "dark", "log_file": "/l", "n": [1, {"a": 2}]})",
       withDirs("", "/l")},
      {"known keys inside an unknown member",
       R"({"other": {"download_dir": "/x", "slicers": {"a": {"command": "/x"}}}})",
       {}},
      {"inside a slicer object",
       R"({"slicers": {"a": {"extra": {"command": "/x"}, "command": "/c", "path": "/p"}}})",
       withSlicers({{"a", {"/c", {}}}})},
  });
}

// Later members win; slicers tables given twice merge.
TEST(SettingsParse, DuplicateMembersTakeTheLaterValue) {
  // Tables merge by id, but entries do not merge by member. When "a" comes first with command "/x"
  // and args ["1"], then with args ["2"] alone, the result has an empty command and {"2"}. A
  // second "args" replaces the first and is not appended to it.
  checkDocs({
      {"same case", R"({"download_dir": "/a", "download_dir": "/b"})", withDirs("/b", "")},
      {"other case", R"({"log_file": "/a", "LOG_FILE": "/b"})", withDirs("", "/b")},
      {"slicers twice merge",
       R"({"slicers": {"a": {"command": "/a"}}, "Slicers": {"b": {"command": "/b"}}})",
       withSlicers({{"a", {"/a", {}}}, {"b", {"/b", {}}}})},
      {"id twice takes the later entry whole",
       R"({"slicers": {"a": {"command": "/x", "args": ["1"]}, "a": {"args": ["2"]}}})",
       withSlicers({{"a", {"", {"2"}}}})},
      {"id again in a second table",
       R"({"slicers": {"a": {"command": "/x"}}, "slicers": {"a": {"command": "/y"}}})",
       withSlicers({{"a", {"/y", {}}}})},
      {"args twice", R"({"slicers": {"a": {"args": ["1", "2"], "args": ["3"]}}})",
       withSlicers({{"a", {"", {"3"}}}})},
  });
}

// Null keeps a text and empties a list or table.
TEST(SettingsParse, NullKeepsTextsAndEmptiesListsAndTables) {
  // Several rows give a value first and then null, since null alone could not tell a value that
  // was kept from one that was reset. A table given after a null fills as usual.
  checkDocs({
      {"null texts", R"({"download_dir": null, "log_file": null})", {}},
      {"null after a text", R"({"download_dir": "/d", "download_dir": null})", withDirs("/d", "")},
      {"null slicers", R"({"slicers": null})", {}},
      {"null after slicers", R"({"slicers": {"a": {"command": "/a"}}, "slicers": null})", {}},
      {"slicers after null", R"({"slicers": null, "slicers": {"a": {"command": "/a"}}})",
       withSlicers({{"a", {"/a", {}}}})},
      {"null command after a command", R"({"slicers": {"a": {"command": "/a", "command": null}}})",
       withSlicers({{"a", {"/a", {}}}})},
      {"null args after args", R"({"slicers": {"a": {"args": ["x"], "args": null}}})",
       withSlicers({{"a", {"", {}}}})},
      {"empty object", "{}", {}},
  });
}

// A value of the wrong type is left out, and only that value.
TEST(SettingsParse, WrongTypesAreSkippedAlone) {
  // Unlike null, a wrong type leaves an earlier list or table standing: slicers given as 1 keeps
  // "a". An entry of the wrong type is different, as it still creates its id with an empty command
  // and replaces an earlier entry. The five wrong elements in args become five empty texts, so "z"
  // stays the seventh argument.
  checkDocs({
      {"number for download_dir", R"({"download_dir": 5, "log_file": "/l"})", withDirs("", "/l")},
      {"wrong type after a text", R"({"download_dir": "/d", "download_dir": true})",
       withDirs("/d", "")},
      {"object for a text, keys inside ignored",
       R"({"download_dir": {"log_file": "/x"}, "log_file": "/l"})", withDirs("", "/l")},
      {"array for a text", R"({"log_file": ["/x"], "download_dir": "/d"})", withDirs("/d", "")},
      {"string for args", R"({"slicers": {"a": {"command": "/c", "args": "--x"}}})",
       withSlicers({{"a", {"/c", {}}}})},
      {"string for args keeps earlier args", R"({"slicers": {"a": {"args": ["1"], "args": "2"}}})",
       withSlicers({{"a", {"", {"1"}}}})},
      {"wrong elements stay as empty texts",
       R"({"slicers": {"a": {"args": ["x", 1, null, true, {"k": "v"}, ["y"], "z"]}}})",
       withSlicers({{"a", {"", {"x", "", "", "", "", "", "z"}}}})},
      {"array for command keeps earlier command",
       R"({"slicers": {"a": {"command": "/c", "command": ["/x"]}}})",
       withSlicers({{"a", {"/c", {}}}})},
      {"string for a slicer object configures nothing",
       R"({"slicers": {"a": "/c", "b": {"command": "/b"}}})",
       withSlicers({{"a", {}}, {"b", {"/b", {}}}})},
      {"wrong entry replaces an earlier one",
       R"({"slicers": {"a": {"command": "/a"}, "a": ["/x"]}})", withSlicers({{"a", {}}})},
      {"string for slicers", R"({"slicers": "x", "download_dir": "/d"})", withDirs("/d", "")},
      {"wrong slicers keeps an earlier table",
       R"({"slicers": {"a": {"command": "/a"}}, "slicers": 1})", withSlicers({{"a", {"/a", {}}}})},
  });
}

// notifications takes a boolean, by the same rules: any letter case, the later
// member wins, and a value of another type (null too) leaves it as it was.
TEST(SettingsParse, NotificationsTakesOnlyABoolean) {
  // The default is true, so only a record with false shows that a value was applied. For the same
  // reason the null row sets false first: a reset to the default would show there as true.
  Config off;
  off.Notifications = false;
  checkDocs({
      {"false", R"({"notifications": false})", off},
      {"true", R"({"notifications": true})", {}},
      {"any case", R"({"NOTIFICATIONS": false})", off},
      {"later wins", R"({"notifications": false, "Notifications": true})", {}},
      {"string is ignored", R"({"notifications": "false"})", {}},
      {"number is ignored", R"({"notifications": 0})", {}},
      {"null is ignored", R"({"notifications": false, "notifications": null})", off},
      {"inside a slicer it is nothing", R"({"slicers": {"a": {"notifications": false}}})",
       withSlicers({{"a", {}}})},
  });
}

// default_slicer takes a text and open_extensions a list of texts, by the same
// rules; unlike args, an element that is no text is dropped, not kept empty.
// Both are kept as written: the request trims, lower-cases and drops the dot.
TEST(SettingsParse, DefaultSlicerAndOpenExtensions) {
  // Like withDirs, these two helpers set one field and leave the rest at the defaults.
  auto slicer = [](std::string id) {
    Config cfg;
    cfg.DefaultSlicer = std::move(id);
    return cfg;
  };
  auto extensions = [](std::vector<std::string> list) {
    Config cfg;
    cfg.OpenExtensions = std::move(list);
    return cfg;
  };
  // Null splits the two settings: it keeps an earlier id, which is a text, and empties an earlier
  // list. A wrong type keeps the earlier value of both.
  checkDocs({
      {"a slicer id", R"({"default_slicer": "orcaslicer"})", slicer("orcaslicer")},
      {"as written, any key case", R"({"Default_Slicer": " Orca "})", slicer(" Orca ")},
      {"number for default_slicer", R"({"default_slicer": 5, "log_file": "/l"})",
       withDirs("", "/l")},
      {"list for default_slicer", R"({"default_slicer": ["orcaslicer"]})", {}},
      {"object for default_slicer, keys inside ignored",
       R"({"default_slicer": {"download_dir": "/x"}})",
       {}},
      {"wrong type keeps the earlier id", R"({"default_slicer": "cura", "default_slicer": true})",
       slicer("cura")},
      {"null keeps the earlier id", R"({"default_slicer": "cura", "default_slicer": null})",
       slicer("cura")},
      {"extensions with and without a dot", R"({"open_extensions": [".step2", "FOO"]})",
       extensions({".step2", "FOO"})},
      {"any key case", R"({"OPEN_EXTENSIONS": ["x"]})", extensions({"x"})},
      {"elements that are no text are dropped",
       R"({"open_extensions": [1, ".a", null, true, {"k": "v"}, ["b"], "c"]})",
       extensions({".a", "c"})},
      {"a text for the list", R"({"open_extensions": "foo"})", {}},
      {"an object for the list", R"({"open_extensions": {"foo": "bar"}})", {}},
      {"wrong type keeps the earlier list",
       R"({"open_extensions": [".a"], "open_extensions": ".b"})", extensions({".a"})},
      {"the later list wins", R"({"open_extensions": [".a"], "Open_Extensions": [".b"]})",
       extensions({".b"})},
      {"null empties the list", R"({"open_extensions": [".a"], "open_extensions": null})", {}},
      {"inside a slicer they are nothing",
       R"({"slicers": {"a": {"default_slicer": "b", "open_extensions": ["x"]}}})",
       withSlicers({{"a", {}}})},
  });
}

// A valid document that is no object applies nothing.
TEST(SettingsParse, TopLevelValueOtherThanObjectAppliesNothing) {
  // These documents are valid JSON, so they get past the syntax check and are passed over for
  // their type alone. The object inside the array is not looked into.
  checkDocs({
      {"array", R"([{"download_dir": "/d"}])", {}},
      {"string", R"("download_dir")", {}},
      {"number", "42", {}},
      {"null", "null", {}},
  });
}

// Bad UTF-8 inside strings becomes U+FFFD byte by byte; outside, the
// document stays invalid.
TEST(SettingsParse, InvalidUTF8InsideStringsIsRepaired) {
  // The bytes c0 a2 are an overlong form of the quote, 0x22. They must not end the string, and
  // each becomes one U+FFFD. The rows with escapes check that the end of a string is still found
  // correctly after \" and \\. A repaired key is valid text that matches no name, while a bad byte
  // outside strings voids the document; both give the empty record.
  checkDocs({
      {"bad byte in a value", "{\"download_dir\": \"/a\xffz\"}", withDirs("/a\ufffdz", "")},
      {"truncated before the quote", "{\"log_file\": \"/a\xc3\"}", withDirs("", "/a\ufffd")},
      {"overlong quote is no quote", "{\"log_file\": \"/a\xc0\xa2\"}",
       withDirs("", "/a\ufffd\ufffd")},
      {"after an escaped quote", "{\"log_file\": \"a\\\"\xff\"}", withDirs("", "a\"\ufffd")},
      {"after an escaped backslash", "{\"log_file\": \"a\\\\\xff\"}", withDirs("", "a\\\ufffd")},
      {"in a slicer id", "{\"slicers\": {\"x\xfe\": {\"command\": \"/c\"}}}",
       withSlicers({{"x\ufffd", {"/c", {}}}})},
      {"in a key", "{\"download_dir\xff\": \"/d\"}", {}},
      {"outside strings", "{\"download_dir\": \"/d\"}\xff", {}},
      {"between tokens", "{\"download_dir\":\xff \"/d\"}", {}},
  });
}
