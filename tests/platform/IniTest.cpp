#include "platform/Ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "TempDir.h"
#include "TestFiles.h"
#include "platform/CollidingIniKeys.h"

using namespace platform;

TEST(Ini, ReadsWithWindowsSemantics) {
  TempDir dir;
  const std::string f = dir.Path() + "/a.ini";
  WriteText(f, "[First]\r\n"
               "  Key = value with spaces  \r\n"
               "key=second match ignored\r\n"
               "quoted=\"  inside  \"\r\n"
               "single='x'\r\n"
               "mismatched=\"x'\r\n"
               "empty=\r\n"
               "num= -42abc\r\n"
               "text=abc\r\n"
               "[first]\r\n"
               "other=from the second section\r\n");
  EXPECT_EQ(IniReadString(f, "FIRST", "KEY"), "value with spaces");
  EXPECT_EQ(IniReadString(f, "first", "quoted"), "  inside  ");
  EXPECT_EQ(IniReadString(f, "first", "single"), "x");
  EXPECT_EQ(IniReadString(f, "first", "mismatched"), "\"x'");
  EXPECT_EQ(IniReadString(f, "first", "empty", "dflt"), "");
  EXPECT_EQ(IniReadString(f, "first", "missing", "dflt"), "dflt");
  EXPECT_EQ(IniReadString(f, "nosection", "key", "dflt"), "dflt");
  // The first matching section wins; a later section of the same name is not merged.
  EXPECT_EQ(IniReadString(f, "first", "other", "none"), "none");
  EXPECT_EQ(IniReadInt(f, "first", "num", 7), -42);
  EXPECT_EQ(IniReadInt(f, "first", "text", 7), 0);
  EXPECT_EQ(IniReadInt(f, "first", "missing", 7), 7);
  EXPECT_EQ(IniReadString(dir.Path() + "/nofile.ini", "a", "b", "d"), "d");
}

TEST(Ini, ReadsAreCutAt260Bytes) {
  TempDir dir;
  const std::string f = dir.Path() + "/long.ini";
  WriteText(f, "[s]\nk=" + std::string(400, 'x') + "\n");
  EXPECT_EQ(IniReadString(f, "s", "k").size(), 260u);
}

TEST(Ini, WritesReplaceInPlaceAppendToSectionOrAppendSection) {
  TempDir dir;
  const std::string f = dir.Path() + "/w.ini";
  EXPECT_TRUE(IniWriteString(f, "A", "one", "1")); // creates the file
  EXPECT_TRUE(IniWriteString(f, "B", "two", "2"));
  EXPECT_TRUE(IniWriteString(f, "A", "three", "3")); // appended to A, before [B]
  EXPECT_TRUE(IniWriteString(f, "a", "ONE", "uno")); // replaced where it stands
  EXPECT_EQ(ReadText(f), "[A]\nONE=uno\nthree=3\n[B]\ntwo=2\n");
  EXPECT_EQ(IniReadString(f, "a", "one"), "uno");
}

TEST(Ini, AppendGoesAfterLastContentLineOfSection) {
  TempDir dir;
  const std::string f = dir.Path() + "/gap.ini";
  WriteText(f, "; comment\n[A]\nx=1\n\n[B]\ny=2\n");
  EXPECT_TRUE(IniWriteString(f, "A", "z", "3"));
  EXPECT_EQ(ReadText(f), "; comment\n[A]\nx=1\nz=3\n\n[B]\ny=2\n");
}

// Blank lines at the end of a section stay after the keys added to it, kept
// apart so that a section ending in many of them costs nothing more per key.
TEST(Ini, KeysAddedToASectionGoBeforeItsTrailingBlankLines) {
  const std::string many(5000, '\n');
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::pair<std::string, std::string>> sets; // section, key; the value is "v"
    std::string text;
  };
  const Case cases[] = {
      {"blank lines, then the next section",
       "[A]\nx=1\n\n \t\n[B]\ny=2\n",
       {{"A", "z"}, {"A", "w"}},
       "[A]\nx=1\nz=v\nw=v\n\n \t\n[B]\ny=2\n"},
      {"blank lines between other lines stay",
       "[A]\n\nx=1\n\n; note\n\n",
       {{"A", "y"}},
       "[A]\n\nx=1\n\n; note\ny=v\n\n"},
      {"a header and blank lines only", "[A]\r\n\r\n\r\n", {{"a", "k"}}, "[A]\nk=v\n\n\n"},
      {"blank lines before the first header", "\n\n[A]\n\n", {{"B", "k"}, {"A", "j"}}, "\n\n[A]\nj=v\n\n[B]\nk=v\n"},
      {"thousands of blank lines",
       "[A]\n" + many + "[B]\n" + many,
       {{"A", "a"}, {"B", "b"}, {"A", "c"}, {"B", "d"}},
       "[A]\na=v\nc=v\n" + many + "[B]\nb=v\nd=v\n" + many},
  };
  TempDir dir;
  const std::string f = dir.Path() + "/blank.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(f, c.file);
    IniFile ini;
    ASSERT_TRUE(ini.Load(f));
    for (const auto& [section, key] : c.sets) ini.Set(section, key, "v");
    // Keys added stay where they are when their values change.
    for (const auto& [section, key] : c.sets) ini.Set(section, key, "v");
    EXPECT_EQ(ini.Text(), c.text);
    for (const auto& [section, key] : c.sets) EXPECT_EQ(ini.GetString(section, key), "v") << key;
    ASSERT_TRUE(ini.Save(f));
    EXPECT_EQ(ReadText(f), c.text);
  }
}

TEST(Ini, BatchSetsManyKeysInOneReplace) {
  TempDir dir;
  const std::string f = dir.Path() + "/batch.ini";
  WriteText(f, "[S]\nk0=old\n");
  IniFile ini;
  ASSERT_TRUE(ini.Load(f));
  for (int i = 0; i < 100; ++i) ini.Set("S", "k" + std::to_string(i), std::to_string(i));
  // Nothing reaches the disk before Save.
  EXPECT_EQ(ReadText(f), "[S]\nk0=old\n");
  ASSERT_TRUE(ini.Save(f));
  EXPECT_EQ(IniReadString(f, "S", "k0"), "0");
  EXPECT_EQ(IniReadString(f, "S", "k99"), "99");
  // No temporary file is left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(Ini, FailedSaveLeavesTheOldFile) {
  TempDir dir;
  const std::string f = dir.Path() + "/keep.ini";
  WriteText(f, "[S]\nk=old\n");
  IniFile ini;
  ASSERT_TRUE(ini.Load(f));
  ini.Set("S", "k", "new");
  // A folder that does not exist cannot take the temporary file.
  EXPECT_FALSE(ini.Save(dir.Path() + "/missing/keep.ini"));
  EXPECT_EQ(ReadText(f), "[S]\nk=old\n");
}

TEST(Ini, UnreadableFileIsNotReplacedByASingleKeyWrite) {
  if (::geteuid() == 0) {
    // root reads everything: use a folder in place of the file instead.
    TempDir dir;
    const std::string f = dir.Path() + "/adir.ini";
    ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
    EXPECT_FALSE(IniWriteString(f, "S", "k", "v"));
    EXPECT_TRUE(std::filesystem::is_directory(f));
    return;
  }
  TempDir dir;
  const std::string f = dir.Path() + "/locked.ini";
  WriteText(f, "[S]\nk=old\n");
  ::chmod(f.c_str(), 0);
  EXPECT_FALSE(IniWriteString(f, "S", "k", "v"));
  ::chmod(f.c_str(), 0644);
  EXPECT_EQ(ReadText(f), "[S]\nk=old\n");
}

TEST(Ini, SavesABareFileNameInTheCurrentFolder) {
  TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  const bool written = IniWriteString("rel.ini", "S", "k", "v");
  std::filesystem::current_path(previous);
  ASSERT_TRUE(written);
  EXPECT_EQ(IniReadString(dir.Path() + "/rel.ini", "S", "k"), "v");
}

TEST(Ini, RepeatedEditsKeepEveryOtherLineAsItWas) {
  TempDir dir;
  const std::string f = dir.Path() + "/edits.ini";
  WriteText(f, "; head\r\n[A]\r\nx=1\r\n; note\r\nunknown = keep \r\n[B]\ny=2");
  IniFile ini;
  ASSERT_TRUE(ini.Load(f));
  // Enough replaced values that their old text is dropped from memory more than once.
  const std::string filler(40, 'v');
  for (int i = 0; i < 5000; ++i) ini.Set("a", "X", filler + std::to_string(i));
  // A value taken from the document itself.
  std::string_view kept;
  ASSERT_TRUE(ini.GetView("A", "UNKNOWN", kept));
  ini.Set("B", "z", kept);
  EXPECT_EQ(ini.Text(), "; head\n[A]\nX=" + filler + "4999\n; note\nunknown = keep \n[B]\ny=2\nz=keep\n");
  EXPECT_EQ(ini.GetString("A", "x"), filler + "4999");
  ASSERT_TRUE(ini.Save(f));
  EXPECT_EQ(ReadText(f), ini.Text());
}

TEST(Ini, SectionsAreFoundInAnyCaseAmongMany) {
  for (const int sections : {3, 40}) {
    SCOPED_TRACE(sections);
    std::string text;
    for (int i = 0; i < sections; ++i) text += "[Sec_" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    text += "[SEC_1]\nk=later\nonly=later\n";
    IniFile ini;
    for (int i = 0; i < sections; ++i) ini.Set("Sec_" + std::to_string(i), "k", std::to_string(i));
    ini.Set("SEC_1", "k", "replaced");
    EXPECT_EQ(ini.GetString(" sec_1 ", "K"), "replaced");
    TempDir dir;
    const std::string f = dir.Path() + "/many.ini";
    WriteText(f, text);
    ASSERT_TRUE(ini.Load(f));
    for (int i = 0; i < sections; ++i) EXPECT_EQ(ini.GetString("SEC_" + std::to_string(i), "k"), std::to_string(i));
    // The first section of a name wins; a later one is not merged into it.
    EXPECT_EQ(ini.GetString("sec_1", "only", "none"), "none");
    EXPECT_FALSE(ini.HasSection("sec_" + std::to_string(sections)));
  }
}

// Slots a lookup of each key looks at, summed, when the keys are indexed in
// order by linear probing on the unkeyed hash in a table of that size.
static size_t UnkeyedProbes(const std::vector<std::string>& keys, size_t section, size_t slots) {
  std::vector<bool> used(slots);
  size_t probes = 0;
  for (const std::string& key : keys) {
    size_t i = colliding_ini_keys::UnkeyedHash(section, key) & (slots - 1);
    for (++probes; used[i]; ++probes) i = (i + 1) & (slots - 1);
    used[i] = true;
  }
  return probes;
}

// Keys a hostile profile would choose against a hash anyone can compute:
// numbered keys aimed at a few slots, and numbers spelled with more and more
// leading zeros. The index's hash is keyed per process, so they spread as any
// other keys do, whether read from a file or set one by one, and each still
// reads back its own value in any case spelling.
TEST(Ini, KeysChosenToShareSlotsSpreadOverTheIndex) {
  std::vector<std::string> keys = colliding_ini_keys::InFewSlots(4096, 1, 9, 24);
  for (const std::string& k : colliding_ini_keys::SameNumberSpelledLonger()) keys.push_back(k);
  const size_t n = keys.size();
  // The keys' section is the second: the first holds the lines before any header.
  std::string text = "[S]\n";
  for (size_t i = 0; i < n; ++i) text += keys[i] + "=" + std::to_string(i) + "\n";
  TempDir dir;
  const std::string f = dir.Path() + "/hostile.ini";
  WriteText(f, text);
  IniFile read;
  ASSERT_TRUE(read.Load(f));
  IniFile set;
  for (size_t i = 0; i < n; ++i) set.Set("S", keys[i], std::to_string(i));
  EXPECT_EQ(set.Text(), text);
  for (const IniFile* ini : {&read, &set}) {
    const IniFile::KeyIndexStats stats = ini->KeyIndexStatistics();
    ASSERT_EQ(stats.keys, n);
    // Unkeyed, a lookup walked a good part of the clusters, and the 72
    // spellings of eight numbers stood in eight slots.
    EXPECT_GT(UnkeyedProbes(keys, 1, stats.slots), n * n / 16);
    // Keyed, the 521 runs of eight neighbouring slots rarely meet in a table
    // that is mostly empty (a block of whole 2 MiB pages): the bounds are far
    // out of reach of chance.
    ASSERT_GE(stats.slots, 16 * n);
    EXPECT_LE(stats.totalProbes, 2 * n);
    EXPECT_LE(stats.longestProbe, 32u);
    for (size_t i = 0; i < n; i += 7) {
      std::string upper = keys[i];
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(ini->GetString("s", upper), std::to_string(i)) << keys[i];
    }
  }
}
