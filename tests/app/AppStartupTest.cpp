/*
 * Tests how AppStartup builds the product, user, log and user ini paths from an AppData section in
 * the settings file one level above the program folder, under the documents folder or, failing
 * that, the application data folder. Each test builds a Tree in a temporary folder and checks the
 * paths and the globals that PrepareFolders sets. When a folder cannot be made, one message goes
 * through the fake user interface and Run stops before any language dialog. Run must settle the
 * user ini path before it picks the language. ParseCommandLine is checked on its own.
 */
#include "app/AppStartup.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "FakeUserInterface.h"
#include "TempDir.h"
#include "core/CRZUtils.h"
#include "platform/Paths.h"

namespace {

// A program tree: <tmp>/a/bin/ (the program folder), <tmp>/a/Mendora.ini and
// a documents folder <tmp>/docs.
struct Tree {
  TempDir tmp;
  GlobalPathsGuard guard;
  FakeUserInterface ui;
  // The trailing slash lets every path below be built by plain concatenation.
  std::string root = tmp.Path() + "/";
  std::string programDir = root + "a/bin/";
  std::string settings = root + "a/Mendora.ini";
  std::string docs = root + "docs";

  Tree() {
    platform::CreateFolder(root + "a");
    platform::CreateFolder(programDir);
    platform::CreateFolder(docs);
  }
  // Each call replaces the whole settings file with one AppData section holding the given lines as
  // written.
  void Settings(const std::string& appData) { WriteText(settings, "[AppData]\n" + appData); }
  // The third argument is the application data fallback, used when the documents folder is
  // missing.
  AppStartup Startup() { return AppStartup(programDir, docs, root + "data/share"); }
};

} // namespace

TEST(AppStartup, FoldersJoinTheSettingsValuesAsTheyStand) {
  Tree t;
  // The backslashes in these values come out as forward slashes in the expected paths below.
  t.Settings("AppDir=work\nLogDir=\\log\nUserIni=\\user.ini\n");
  AppStartup s = t.Startup();
  ASSERT_TRUE(s.PrepareFolders());
  const AppStartup::Folders& f = s.GetFolders();
  EXPECT_EQ(f.programDir, t.programDir);
  EXPECT_EQ(f.settingsIni, t.settings);
  EXPECT_EQ(g_strProgramDir, t.programDir);
  EXPECT_EQ(g_strSettingsIni, t.settings);
  EXPECT_EQ(CRZUtils::GetRZRootDir(), t.root + "a/"); // shared data files beside the settings
  EXPECT_EQ(f.productDir, t.docs + "/RZApp");
  EXPECT_EQ(f.userDir, t.docs + "/RZApp/work");
  EXPECT_EQ(g_strUserDir, f.userDir);
  EXPECT_EQ(f.logDir, t.docs + "/RZApp/work/log");
  EXPECT_EQ(f.userIniPath, t.docs + "/RZApp/work/user.ini");
  EXPECT_TRUE(platform::PathIsDirectory(f.logDir));
  EXPECT_FALSE(platform::PathExists(f.userIniPath)); // need not exist
  EXPECT_TRUE(t.ui.messages.empty());

  // Without a leading separator the log folder name runs on.
  Tree t2;
  t2.Settings("AppDir=work\nLogDir=log\n");
  AppStartup s2 = t2.Startup();
  ASSERT_TRUE(s2.PrepareFolders());
  EXPECT_EQ(s2.GetFolders().logDir, t2.docs + "/RZApp/worklog");
  EXPECT_TRUE(platform::PathIsDirectory(s2.GetFolders().logDir));
}

TEST(AppStartup, MissingSettingsFileLeavesEveryFolderTheWorkingFolder) {
  Tree t;
  AppStartup s = t.Startup();
  ASSERT_TRUE(s.PrepareFolders());
  const AppStartup::Folders& f = s.GetFolders();
  // With no settings, nothing is appended after the product folder, so the user, log and user ini
  // paths all equal this folder with its trailing separator.
  EXPECT_EQ(f.userDir, t.docs + "/RZApp/");
  EXPECT_EQ(f.logDir, f.userDir);
  EXPECT_EQ(f.userIniPath, f.userDir);
  EXPECT_TRUE(t.ui.messages.empty());
}

TEST(AppStartup, AFolderThatCannotBeMadeStopsStartUpWithItsMessage) {
  // A plain file where the folder should be: it can never become a folder.
  const struct {
    const char* blocked; // relative to the documents folder
    const char* message;
    const char* shownPath;
  } cases[] = {
      {"/RZApp", "Failed to initialize the product directory : ", "/RZApp"},
      {"/RZApp/work", "Failed to initialize the user working directory : ", "/RZApp/work"},
      {"/RZApp/work/log", "Failed to initialize the log Directory : ", "/RZApp/work/log"},
  };
  for (const auto& c : cases) {
    Tree t;
    t.Settings("AppDir=work\nLogDir=/log\nUserIni=/user.ini\n");
    // The folders in front of the blocked one are made first, so creation fails only at the
    // blocked entry and the message names that entry.
    for (const std::string step : {"/RZApp", "/RZApp/work"})
      if (std::string(c.blocked) != step && std::string(c.blocked).rfind(step, 0) == 0)
        platform::CreateFolder(t.docs + step);
    WriteText(t.docs + c.blocked, "not a folder");
    WriteText(t.settings, ReadText(t.settings) + "[UserData]\n"); // no language: a dialog would be asked for

    LangStringTable languages;
    FakeLangHost host;
    languages.SetHost(&host);
    std::string userIni = "unchanged";
    AppStartup s = t.Startup();
    // Run fails and leaves the out parameter as it was.
    EXPECT_FALSE(s.Run(languages, userIni)) << c.blocked;
    ASSERT_EQ(t.ui.messages.size(), 1u) << c.blocked;
    EXPECT_EQ(t.ui.messages[0], std::string(c.message) + t.docs + c.shownPath);
    EXPECT_EQ(host.Dialogs(), 0) << "no language dialog after a folder failure";
    EXPECT_EQ(userIni, "unchanged");
  }
}

TEST(AppStartup, WithoutADocumentsFolderTheApplicationDataFolderServes) {
  Tree t;
  t.Settings("AppDir=work\n");
  AppStartup s(t.programDir, t.root + "no-such-docs", t.root + "data/share");
  ASSERT_TRUE(s.PrepareFolders());
  EXPECT_EQ(s.GetFolders().productDir, t.root + "data/share/RZApp");
  EXPECT_TRUE(platform::PathIsDirectory(t.root + "data/share/RZApp/work"));

  // With both base folders empty, the product folder becomes the bare "/RZApp" that the message
  // shows.
  AppStartup none(t.programDir, "", "");
  EXPECT_FALSE(none.PrepareFolders());
  ASSERT_EQ(t.ui.messages.size(), 1u);
  EXPECT_EQ(t.ui.messages[0], "Failed to initialize the product directory : /RZApp");
}

TEST(AppStartup, RunSettlesTheUserIniPathBeforeTheLanguage) {
  Tree t;
  t.Settings("AppDir=work\nUserIni=/user.ini\n");
  platform::CreateFolder(t.docs + "/RZApp");
  platform::CreateFolder(t.docs + "/RZApp/work");
  WriteText(t.docs + "/RZApp/work/user.ini", "[UserData]\nLang=EN\n");
  LangStringTable languages;
  FakeLangHost host;
  languages.SetHost(&host);
  AppStartup s = t.Startup();
  // The host's own userIniPath is the out parameter, so the host sees the settled path while the
  // language is being chosen; EN comes from that file, and no dialog is needed.
  ASSERT_TRUE(s.Run(languages, host.userIniPath));
  EXPECT_EQ(host.userIniPath, t.docs + "/RZApp/work/user.ini");
  EXPECT_EQ(languages.CurrentLanguage(), LANG_EN);
  EXPECT_EQ(host.Dialogs(), 0);
}

TEST(AppStartup, TheFirstArgumentThatIsNotAnOptionNamesTheFile) {
  const struct {
    std::vector<std::string> args;
    bool open;
    const char* path;
  } cases[] = {
      {{"trelvan"}, false, ""},
      {{"trelvan", "/cases/a/man.raw"}, true, "/cases/a/man.raw"},
      {{"trelvan", "--sync", "case one/man.raw", "other"}, true, "case one/man.raw"},
      {{"trelvan", "-x", ""}, false, ""},
  };
  for (const auto& c : cases) {
    // Options such as "--sync" and "-x" are skipped and arguments after the first non-option are
    // ignored; an empty first non-option gives no file to open.
    const AppStartup::ShellCommand cmd = AppStartup::ParseCommandLine(c.args);
    EXPECT_EQ(cmd.openFile, c.open);
    EXPECT_EQ(cmd.path, c.path);
  }
}
