// The shell's open of a named file on the real document: a case that does
// not load and a second case are both reported, never passed off as opened.
#include "app/FrameDocumentAdapter.h"

#include <gtest/gtest.h>

#include <mutex>

#include "FakeUserInterface.h"
#include "TempDir.h"
#include "app/AppIds.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseTree.h"

TEST(FrameDocumentAdapter, OpenReportsACaseThatDoesNotLoadAndASecondCase) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  CRZBasicFrameworkDoc doc;
  FrameDocumentAdapter shell(doc);

  TempDir empty;
  EXPECT_FALSE(shell.OpenDocument(empty.Path() + "/man.raw"));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Read file failed\nman.raw.txt: the file is missing"});
  EXPECT_FALSE(doc.IsCaseLoaded());

  EXPECT_TRUE(shell.OpenDocument(tree.RawPath()));
  EXPECT_TRUE(shell.IsCaseReady());
  EXPECT_EQ(ui.messages.size(), 1u);

  EXPECT_FALSE(shell.OpenDocument(tree.RawPath()));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1], "A case is open already. Start the program again to open another case.");
}

TEST(FrameDocumentAdapter, MenuItemsCarryTheDocumentsCommandsBelowTheToolkitsLimit) {
  FakeUserInterface ui;
  CRZBasicFrameworkDoc doc;
  FrameDocumentAdapter shell(doc);
  for (int id : {ID_OPEN_RAW_DATA, ID_OPEN_PROFILE, ID_SAVE_PROFILE_AS, ID_LINK_NEIGHBOR_SEGMENT,
                 ID_UNLINK_NEIGHBOR_SEGMENT, ID_LINK_CUTTING_PLANE, ID_UNLINK_CUTTING_PLANE}) {
    const int menu = MenuIdOfCommand(id);
    EXPECT_GT(menu, 0);
    EXPECT_LT(menu, 32768);
    EXPECT_EQ(CommandOfMenuId(menu), id);
  }
  // The open command's file dialog, cancelled: the document ran it.
  EXPECT_TRUE(shell.OnCommand(ID_OPEN_RAW_DATA));
  EXPECT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_FALSE(shell.OnCommand(12345));
}

// A stop made while the analysis lock is held cannot join the worker: the
// frame then sees no worker running, and its next activation starts one.
TEST(FrameDocumentAdapter, AWorkerAskedToStopIsNotRunning) {
  FakeUserInterface ui;
  CRZBasicFrameworkDoc doc;
  FrameDocumentAdapter shell(doc);
  EXPECT_FALSE(shell.HasWorker());
  shell.StartWorker();
  EXPECT_TRUE(shell.HasWorker());
  {
    std::lock_guard<AnalysisMutex> lock(doc.m_analysisLock);
    EXPECT_FALSE(doc.StopAnalysisWorker());
    EXPECT_FALSE(shell.HasWorker());
  }
  shell.StartWorker();
  EXPECT_TRUE(shell.HasWorker());
  shell.StopWorker();
  EXPECT_FALSE(shell.HasWorker());
}
