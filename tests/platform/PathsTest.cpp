/*
 * Tests the platform path helpers with literal paths and in a temporary folder. They cover where
 * the settings file and the program's parent folder are found, lexical normalisation and
 * splitting, and one-level folder creation. They also check that the documents folder is read from
 * the user-dirs file under XDG_CONFIG_HOME, falling back to HOME/Documents. The last test changes
 * process environment variables and puts back those that existed.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "TempDir.h"

using namespace platform;

TEST(Paths, SettingsFileIsBesideTheProgramFolder) {
  // The settings file goes in the parent of the program folder: one folder level is dropped from
  // the trailing-slash path before the file name is added.
  EXPECT_EQ(SettingsFilePath("/opt/trelvan/bin/"), "/opt/trelvan/Mendora.ini");
  EXPECT_EQ(ProgramParentFolder("/opt/trelvan/bin/"), "/opt/trelvan/");
  const std::string prog = ProgramFolder();
  ASSERT_FALSE(prog.empty());
  EXPECT_EQ(prog.back(), '/');
  EXPECT_TRUE(PathIsDirectory(prog));
}

TEST(Paths, NormalizeAndSplit) {
  EXPECT_EQ(NormalizePath("/a/bin/../x"), "/a/x");
  EXPECT_EQ(NormalizePath("/a/./b//c/"), "/a/b/c/");
  EXPECT_EQ(NormalizePath("/.."), "/");
  EXPECT_EQ(NormalizePath("a/../../b"), "../b");
  EXPECT_EQ(ToSlashes("lang\\EN\\"), "lang/EN/");
  EXPECT_EQ(FolderPart("/case/man.raw"), "/case/");
  EXPECT_EQ(FileNamePart("/case/man.raw"), "man.raw");
  EXPECT_EQ(FolderPart("man.raw"), "");
  EXPECT_TRUE(PathIsRelative("lang/"));
  EXPECT_FALSE(PathIsRelative("/lang/"));
}

TEST(Paths, FolderTestsAndOneLevelCreation) {
  TempDir dir;
  const std::string sub = dir.Path() + "/sub";
  EXPECT_FALSE(PathExists(sub));
  EXPECT_TRUE(CreateFolder(sub));
  EXPECT_TRUE(PathIsDirectory(sub));
  EXPECT_FALSE(CreateFolder(sub)); // exists already
  // Only one level is created: a missing parent makes the call fail instead of building the chain.
  EXPECT_FALSE(CreateFolder(dir.Path() + "/no/parent"));
  std::ofstream(dir.Path() + "/file").put('x');
  EXPECT_TRUE(PathExists(dir.Path() + "/file"));
  EXPECT_FALSE(PathIsDirectory(dir.Path() + "/file"));
}

TEST(Paths, DocumentsFolderFollowsUserDirsThenFallsBack) {
  TempDir dir;
  const char* oldHome = std::getenv("HOME");
  const std::string saved = oldHome ? oldHome : "";
  const char* oldCfg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedCfg = oldCfg ? oldCfg : "";
  ::setenv("HOME", dir.Path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.Path() + "/cfg").c_str(), 1);
  EXPECT_EQ(DocumentsFolder(), dir.Path() + "/Documents");
  CreateFolder(dir.Path() + "/cfg");
  // Comment lines are skipped and $HOME inside the quoted value is replaced by the HOME variable,
  // giving the temporary folder plus /Dokumente.
  std::ofstream(dir.Path() + "/cfg/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(DocumentsFolder(), dir.Path() + "/Dokumente");
  // Only variables that existed before are put back; XDG_CONFIG_HOME is removed when it was
  // absent.
  if (oldHome) ::setenv("HOME", saved.c_str(), 1);
  if (oldCfg)
    ::setenv("XDG_CONFIG_HOME", savedCfg.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}
