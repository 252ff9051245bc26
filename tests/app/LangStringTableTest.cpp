/*
 * Checks LangStringTable's fixed key table, how the starting language is chosen from the settings
 * file and the per-user INI, the language dialog at start-up and from the menu, the file that
 * receives the choice, and text lookup in the LangDir folder. Each test builds a fresh LangFixture
 * over a temporary folder and writes the INI files it needs with WriteText before calling Load,
 * SelectLanguage or GetString. FakeLangHost supplies dialog replies and counts dialogs and closes,
 * and FakeUserInterface records yes/no questions and takes their replies.
 */
#include "app/LangStringTable.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "AppTestSupport.h"
#include "CommaLocale.h"
#include "FakeUserInterface.h"
#include "TempDir.h"
#include "platform/Ini.h"
#include "platform/Paths.h"

namespace {

// A settings file with a language folder beside it, and a per-user INI path.
struct LangFixture {
  // Members are initialized in declaration order, so tmp exists before settings, langDir and
  // userIni read its path.
  TempDir tmp;
  GlobalPathsGuard guard;
  FakeUserInterface ui;
  FakeLangHost host;
  LangStringTable table;
  // Not created here: tests that need it write it, and others check that it is never created.
  std::string settings = tmp.Path() + "/Mendora.ini";
  std::string langDir = tmp.Path() + "/lang/";
  std::string userIni = tmp.Path() + "/user.ini";

  LangFixture() {
    // The lang folder must exist so that WriteText into langDir succeeds.
    platform::CreateFolder(tmp.Path() + "/lang");
    SetGlobalPaths(tmp.Path() + "/bin/", settings);
    host.userIniPath = userIni;
    table.SetHost(&host);
  }
};

// Compared exactly against the recorded questions when a choice is made from the menu.
const std::string kRestartQuestion =
    "Restart the application: Please restart the application to apply the language settings.";

} // namespace

TEST(LangStringTable, KeysCodesAndStartingLanguage) {
  LangStringTable table;
  EXPECT_EQ(table.CurrentLanguage(), LANG_JP);
  EXPECT_EQ(table.Codes(), (std::map<int, std::string>{{LANG_EN, "EN"}, {LANG_JP, "JP"}}));
  // Ids 1000 through 1167 give 1167 - 1000 + 1 = 168, so the size together with the first and last
  // ids shows the range has no gaps.
  ASSERT_EQ(table.Keys().size(), 168u);
  EXPECT_EQ(table.Keys().begin()->first, 1000);
  EXPECT_EQ(table.Keys().rbegin()->first, 1167);
  const std::pair<int, const char*> spots[] = {
      {1000, "MENU_FILE_OPEN"},   {1001, "MENU_EXIT_APP"},  {1012, "RIBCAT_VIEWPOS"}, {1136, "STEP1_TITLE"},
      {1139, "STEP1_SCAN_RANGE"}, {1157, "STEP4_ERROR_TH"}, {1166, "STL_FIB_GUIDE"},  {1167, "STL_MAN"}};
  for (const auto& [id, key] : spots) EXPECT_EQ(table.GetKey(id), key) << id;
}

TEST(LangStringTable, StartUpChoiceFromTheTwoFiles) {
  const struct {
    // A null pointer means the file is not written at all, which differs from an empty value.
    const char* settingsLang; // nullptr: no key
    const char* userLang;
    int expected;
    bool dialog;
  } cases[] = {
      {"JP", "  EN  ", LANG_EN, false}, // the per-user value wins, trimmed
      {nullptr, "en", LANG_JP, false},  // codes compare with case: no match, no dialog
      {"EN", "", LANG_EN, false},       // an empty per-user value leaves the settings value
      {"EN", nullptr, LANG_EN, false},   {"XX", nullptr, LANG_JP, false},
      {nullptr, "   ", LANG_JP, true}, // white space only: nothing chosen yet
      {nullptr, nullptr, LANG_JP, true},
  };
  for (const auto& c : cases) {
    LangFixture f;
    if (c.settingsLang) WriteText(f.settings, std::string("[UserData]\nLang=") + c.settingsLang + "\n");
    if (c.userLang) WriteText(f.userIni, std::string("[UserData]\nLang=") + c.userLang + "\n");
    // The path passed names none of the fixture's files, yet the cases expect the values written
    // to f.settings and f.userIni, so those files are found through the paths the fixture set.
    f.table.Load("ignored");
    EXPECT_EQ(f.table.CurrentLanguage(), c.expected) << c.settingsLang << "/" << c.userLang;
    EXPECT_EQ(f.host.Dialogs(), c.dialog ? 1 : 0) << c.settingsLang << "/" << c.userLang;
  }
}

TEST(LangStringTable, CancelAtStartUpWritesNothing) {
  LangFixture f;
  // A reply of -1 cancels: nothing is written, neither file comes into being, and the language
  // stays LANG_JP.
  f.host.replies = {-1};
  f.table.Load(f.settings);
  EXPECT_EQ(f.host.Dialogs(), 1);
  EXPECT_EQ(f.table.CurrentLanguage(), LANG_JP);
  EXPECT_FALSE(platform::PathExists(f.userIni));
  EXPECT_FALSE(platform::PathExists(f.settings));
  EXPECT_TRUE(f.ui.questions.empty());
}

TEST(LangStringTable, ChoiceAtStartUpGoesToTheUserIniWithoutRestartPrompt) {
  LangFixture f;
  f.host.replies = {0}; // English
  f.table.Load(f.settings);
  // The dialog is handed the current language, LANG_JP, to preselect.
  EXPECT_EQ(f.host.dialogCurrentLangs.front(), LANG_JP);
  EXPECT_EQ(f.table.CurrentLanguage(), LANG_EN);
  EXPECT_EQ(platform::IniReadString(f.userIni, "UserData", "Lang"), "EN");
  EXPECT_FALSE(platform::PathExists(f.settings));
  EXPECT_TRUE(f.ui.questions.empty());
  EXPECT_EQ(f.host.closes, 0);
}

TEST(LangStringTable, ChoiceFromTheMenuOffersARestart) {
  LangFixture f;
  WriteText(f.langDir + "EN.ini", "[RZSTR]\nSTEP1_SCAN_RANGE=Scan range\n");
  WriteText(f.settings, "[AppData]\nLangDir=lang/\n");
  f.host.userIniPath = "  " + f.userIni + " \t";
  f.host.replies = {0};
  // Declining the restart closes nothing, yet GetString already reads EN.ini.
  f.ui.yesNoReplies = {false};
  f.table.SelectLanguage(false);
  EXPECT_EQ(f.host.userIniPath, f.userIni); // trimmed in place
  EXPECT_EQ(platform::IniReadString(f.userIni, "UserData", "Lang"), "EN");
  EXPECT_EQ(f.ui.questions, std::vector<std::string>{kRestartQuestion});
  EXPECT_EQ(f.host.closes, 0);
  // Captions built from now on use the new language.
  EXPECT_EQ(f.table.GetString(1139), "Scan range");

  // Reply 1 picks the second dialog entry, Japanese; accepting the restart counts one close.
  f.host.replies = {1};
  f.ui.yesNoReplies = {true};
  f.table.SelectLanguage(false);
  EXPECT_EQ(f.table.CurrentLanguage(), LANG_JP);
  EXPECT_EQ(f.host.closes, 1);
}

TEST(LangStringTable, ChoiceWithoutAUserIniGoesToTheSettingsFile) {
  LangFixture f;
  WriteText(f.settings, "[AppData]\nLangDir=lang/\n");
  // A user INI path of only white space counts as none, so the choice goes to the settings file,
  // which keeps its existing AppData entry.
  f.host.userIniPath = "   ";
  f.host.replies = {0};
  f.table.SelectLanguage(false);
  EXPECT_EQ(platform::IniReadString(f.settings, "UserData", "Lang"), "EN");
  EXPECT_EQ(platform::IniReadString(f.settings, "AppData", "LangDir"), "lang/");
  EXPECT_FALSE(platform::PathExists(f.userIni));
}

TEST(LangStringTable, DialogPreselectsTheCurrentLanguage) {
  EXPECT_EQ(LangStringTable::DialogLanguageNames(), (std::vector<std::string>{"English", "Japanese"}));
  EXPECT_EQ(LangStringTable::DialogInitialSelection(LANG_EN), 0);
  EXPECT_EQ(LangStringTable::DialogInitialSelection(LANG_JP), 1);
  // An unknown language such as 7 falls back to index 0.
  EXPECT_EQ(LangStringTable::DialogInitialSelection(7), 0);
}

TEST(LangStringTable, TextsComeFromTheCurrentLanguageFileElseTheKey) {
  LangFixture f;
  WriteText(f.settings, "[AppData]\nLangDir=lang/\n");
  WriteText(f.langDir + "JP.ini",
            "[RZSTR]\nSTEP1_TITLE=Step1. 下顎下縁平面定義\nSTEP2_TITLE=\nSTEP3_TITLE=100% %s %d %n\n=stray\n");
  EXPECT_EQ(f.table.GetString(1136), "Step1. 下顎下縁平面定義");
  EXPECT_EQ(f.table.GetString(1140), "STEP2_TITLE");   // empty value
  EXPECT_EQ(f.table.GetString(1146), "100% %s %d %n"); // '%' is text
  EXPECT_EQ(f.table.GetString(1152), "STEP4_TITLE");   // key missing
  // An id outside the table has no key and no text, and gains an entry.
  EXPECT_EQ(f.table.GetString(999), "");
  EXPECT_EQ(f.table.Keys().size(), 169u);
  EXPECT_EQ(f.table.Keys().count(999), 1u);

  // The file is read anew on every call.
  WriteText(f.langDir + "JP.ini", "[RZSTR]\nSTEP1_TITLE=changed\n");
  EXPECT_EQ(f.table.GetString(1136), "changed");
}

TEST(LangStringTable, WithoutLangDirOrLanguageFileTheKeyIsShown) {
  LangFixture f;
  WriteText(f.langDir + "JP.ini", "[RZSTR]\nSTEP1_TITLE=title\n");
  // With no settings file there is no LangDir, so the key itself is returned.
  EXPECT_EQ(f.table.GetString(1136), "STEP1_TITLE"); // no settings file at all
  WriteText(f.settings, "[AppData]\nLangDir=elsewhere/\n");
  EXPECT_EQ(f.table.GetString(1136), "STEP1_TITLE"); // folder without JP.ini
  // langDir ends with a slash, and an absolute folder is used as given.
  WriteText(f.settings, "[AppData]\nLangDir=" + f.langDir + "\n");
  EXPECT_EQ(f.table.GetString(1136), "title"); // absolute folder
}

TEST(LangStringTable, CaptionWithValueKeepsPercentSignsAsText) {
  // With CommaLocale active the number still prints with a point and one decimal: 20.0 gives
  // "20.0mm" and 7.5 gives "7.5mm".
  CommaLocale comma;
  ASSERT_TRUE(comma.Active());
  EXPECT_EQ(LangStringTable::CaptionWithValue("ScanRange", 20.0), "ScanRange : 20.0mm");
  EXPECT_EQ(LangStringTable::CaptionWithValue("50% %s %d%", 7.5), "50% %s %d% : 7.5mm");
}

TEST(LangStringTable, ShippedLanguageFilesHaveATextForEveryKey) {
  const char* dataDir = std::getenv("TRELVAN_DATA_DIR");
  ASSERT_NE(dataDir, nullptr) << "TRELVAN_DATA_DIR must name the data folder";
  LangFixture f;
  WriteText(f.settings, std::string("[AppData]\nLangDir=") + dataDir + "/lang/\n");
  // GetString on f.table can add entries, as with id 999 above, so the keys are taken from an
  // untouched table.
  const LangStringTable fresh; // its keys, untouched by the lookups below
  for (const char* code : {"EN", "JP"}) {
    ASSERT_TRUE(platform::PathExists(std::string(dataDir) + "/lang/" + code + ".ini")) << code;
    // The per-user value wins over the settings file, so each pass switches language, and no
    // dialog is shown because a value is present.
    WriteText(f.userIni, std::string("[UserData]\nLang=") + code + "\n");
    f.table.Load(f.settings);
    for (const auto& [id, key] : fresh.Keys()) {
      const std::string text = f.table.GetString(id);
      // A text equal to its key means the lookup fell back to the key, because the entry was
      // missing or its value was empty.
      EXPECT_NE(text, key) << code << " has no text for " << key;
      EXPECT_LE(text.size(), platform::INI_MAX_VALUE);
    }
  }
}
