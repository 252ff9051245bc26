#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FakeUserInterface.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "TinyCaseTree.h"
#include "core/AppPaths.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace fs = std::filesystem;

namespace {

const std::string kTitle = "Trelvan - Current Profile Name : ";

// Remembers whether the case counted as ready while the profile-name dialog
// was open.
class DialogWatchingUI : public FakeUserInterface {
public:
  explicit DialogWatchingUI(const CRZBasicFrameworkDoc*& doc) : m_doc(doc) {}
  bool AskProfileName(std::string& name) override {
    readyDuringDialog.push_back(m_doc && m_doc->m_bCaseReady.load());
    return FakeUserInterface::AskProfileName(name);
  }
  std::vector<bool> readyDuringDialog;

private:
  const CRZBasicFrameworkDoc*& m_doc;
};

} // namespace

// [Performance] HQ is capped at 4096 and HS at HQ; values below the caps,
// negative ones included, stand as they are.
TEST(Document, SliceCountsFromTheSettingsFile) {
  TempDir dir;
  const std::string ini = dir.Path() + "/Mendora.ini";
  struct Case {
    const char* text;
    int hq, hs;
  };
  const Case cases[] = {
      {"[Performance]\nHQ=8192\nHS=6000\n", 4096, 4096},
      {"[Performance]\nHQ=1000\n", 1000, 1000},
      {"[AppData]\nAppDir=x\n", 4096, 2048},
      {"[Performance]\nHQ=-5\n", -5, -5},
      {"[Performance]\nHQ=512\nHS=256\n", 512, 256},
  };
  for (const Case& c : cases) {
    std::ofstream(ini) << c.text;
    SetGlobalPaths(dir.Path() + "/bin/", ini);
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    EXPECT_EQ(doc->m_hqSliceCount, c.hq) << c.text;
    EXPECT_EQ(doc->m_hsSliceCount, c.hs) << c.text;
  }
}

// The seven command ids reach their handlers; nothing else is handled.
// Without a case the open commands ask for a file and "save as" does
// nothing (it must not mark the empty document ready).
TEST(Document, CommandDispatch) {
  FakeUserInterface ui;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  for (int id : {ID_OPEN_RAW_DATA, ID_OPEN_PROFILE, ID_SAVE_PROFILE_AS, ID_LINK_NEIGHBOR_SEGMENT,
                 ID_UNLINK_NEIGHBOR_SEGMENT, ID_LINK_CUTTING_PLANE, ID_UNLINK_CUTTING_PLANE})
    EXPECT_TRUE(doc->OnCommand(id)) << id;
  for (int id : {0, 32788, 32792, 32795, 32800}) EXPECT_FALSE(doc->OnCommand(id)) << id;
  EXPECT_EQ(ui.fileDialogs.size(), 2u);
  EXPECT_EQ(ui.profileNameDialogs, 0);
  EXPECT_FALSE(doc->m_bCaseReady.load());
  EXPECT_TRUE(ui.messages.empty());
}

// "Save the profile as" writes the new profile, switches the profile path
// and title, and leaves the old profile as it was; the case is not ready
// while the dialog is open. Cancelling writes nothing and changes nothing.
TEST(Document, SaveProfileAs) {
  TinyCaseTree tree;
  const CRZBasicFrameworkDoc* watched = nullptr;
  DialogWatchingUI ui(watched);
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  watched = doc.get();
  const std::string folder = tree.CaseFolder();
  std::ofstream(folder + "profile.ini") << "[SEGMENT]\nseg_num=0\n";
  ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));

  doc->OnSaveProfileAs(); // cancelled
  EXPECT_EQ(doc->m_profilePath, folder + "profile.txt");
  EXPECT_EQ(ui.titles.size(), 1u);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(doc->m_bCaseReady.load());

  ui.profileNameReplies.push_back("plan3");
  doc->OnSaveProfileAs();
  EXPECT_EQ(ui.readyDuringDialog, (std::vector<bool>{false, false}));
  EXPECT_TRUE(doc->m_bCaseReady.load());
  EXPECT_EQ(doc->m_profilePath, folder + "plan3.txt");
  EXPECT_TRUE(fs::exists(folder + "plan3.ini"));
  EXPECT_FALSE(fs::exists(folder + "plan3.txt"));
  EXPECT_EQ(ui.titles.back(), kTitle + "plan3");
  EXPECT_EQ(ui.messages, std::vector<std::string>{
                             "プロファイル名を変更しました。今後の計画入力はすべて新プロファイルへ反映されます。"});

  doc.reset();
  EXPECT_EQ(ReadText(folder + "profile.ini"), "[SEGMENT]\nseg_num=0\n");
}

// A new profile that cannot be written leaves the profile path and the
// title as they were, and says nothing of a change.
TEST(Document, SaveProfileAsKeepsTheProfileWhenTheWriteFails) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
  const std::string folder = tree.CaseFolder();
  fs::create_directory(folder + "blocked.ini"); // cannot be read as a profile
  ui.profileNameReplies.push_back("blocked");
  const size_t titles = ui.titles.size();
  doc->OnSaveProfileAs();
  EXPECT_EQ(doc->m_profilePath, folder + "profile.txt");
  EXPECT_EQ(ui.titles.size(), titles);
  for (const std::string& m : ui.messages) EXPECT_EQ(m.find("プロファイル名を変更しました"), std::string::npos);
  EXPECT_TRUE(doc->m_bCaseReady.load());
}

// Orthonormal axes give the transpose of the row matrix; axes in one plane
// cannot be inverted and leave the row matrix itself.
TEST(Document, SetViewOrientation) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  EXPECT_TRUE(doc->SetViewOrientation({1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  EXPECT_EQ(doc->m_viewOrientation, Matrix4x4());

  const uint64_t changes = doc->ViewChangeCount();
  EXPECT_TRUE(doc->SetViewOrientation({0, 2, 0}, {-1, 0, 0}, {0, 0, 3}));
  EXPECT_GT(doc->ViewChangeCount(), changes) << "the views must draw the new orientation";
  const float turned[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(doc->m_viewOrientation.m_val[i], turned[i]) << i;

  EXPECT_FALSE(doc->SetViewOrientation({1, 0, 0}, {0, 1, 0}, {1, 1, 0}));
  const float s = 1.0f / std::sqrt(2.0f);
  const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, s, s, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(doc->m_viewOrientation.m_val[i], rows[i]) << i;
}
