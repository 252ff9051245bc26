/*
 * Tests how a case file is opened: a path that cannot be read is reported in a message and never
 * reaches the document, a readable one is passed on and the document's answer is returned, and the
 * open command first asks for a file.
 */
#include "app/DocumentOpener.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "FakeFrameDocument.h"
#include "FakeUserInterface.h"
#include "TempDir.h"
#include "app/WxUserInterface.h"

TEST(DocumentOpener, AFileThatCannotBeReadIsReportedAndNotOpened) {
  TempDir tmp;
  FakeUserInterface ui;
  FakeFrameDocument doc;
  // A missing file, a directory and an empty path each fail, and the message names the path.
  for (const std::string& path : {tmp.Path() + "/missing/man.raw", tmp.Path(), std::string()}) {
    EXPECT_FALSE(DocumentOpener::OpenDocumentFile(doc, path));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(), "Failed to open the file : " + path);
  }
  EXPECT_TRUE(doc.opened.empty());

  const std::string raw = tmp.Path() + "/man.raw";
  WriteText(raw, "x");
  doc.openResult = false; // the document refuses (e.g. a case is loaded already)
  EXPECT_FALSE(DocumentOpener::OpenDocumentFile(doc, raw));
  doc.openResult = true;
  EXPECT_TRUE(DocumentOpener::OpenDocumentFile(doc, raw));
  EXPECT_EQ(doc.opened, (std::vector<std::string>{raw, raw}));
  // The three messages all come from the unreadable paths; a refusal by the document adds none.
  EXPECT_EQ(ui.messages.size(), 3u);
}

TEST(DocumentOpener, OpenCommandAsksForAFileFirst) {
  TempDir tmp;
  FakeUserInterface ui;
  FakeFrameDocument doc;
  const std::string raw = tmp.Path() + "/man.raw";
  WriteText(raw, "x");
  // The empty first reply acts as a cancelled dialog, and the second opens the file.
  ui.fileReplies = {"", raw};
  EXPECT_FALSE(DocumentOpener::OnFileOpen(doc)); // cancelled
  EXPECT_TRUE(doc.opened.empty());
  EXPECT_TRUE(DocumentOpener::OnFileOpen(doc));
  EXPECT_EQ(doc.opened, std::vector<std::string>{raw});
  ASSERT_EQ(ui.fileDialogs.size(), 2u);
  EXPECT_EQ(ui.fileDialogs[0], " All Files (*.*)|*||");
}

TEST(WxUserInterface, FileDialogFilterDropsTheClosingBars) {
  EXPECT_EQ(WxUserInterface::DialogFilter("Raw Files (*.raw)|*.raw||"), "Raw Files (*.raw)|*.raw");
  EXPECT_EQ(WxUserInterface::DialogFilter("A (*.a)|*.a|B (*.b;*.c)|*.b;*.c||"), "A (*.a)|*.a|B (*.b;*.c)|*.b;*.c");
  // An empty filter falls back to all files.
  EXPECT_EQ(WxUserInterface::DialogFilter(""), "All Files (*.*)|*");
}
