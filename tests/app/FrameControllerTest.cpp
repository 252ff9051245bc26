#include "app/FrameController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "FakeFrameDocument.h"
#include "FakeUserInterface.h"
#include "FileSizeLimit.h"
#include "app/AppIds.h"
#include "app/FrameDocumentAdapter.h"
#include "app/TimedPane.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseTree.h"

namespace {

// Records every timer start and stop in one shared log, "start 1/30", and
// every repair turn, "repair main". A view has its picture again after
// missingTurns repair turns (the first may find the other view's turn).
class FakePane : public TimedPane {
public:
  FakePane(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
  void StartTimer(int id, int periodMs) override {
    m_log.push_back("start " + std::to_string(id) + "/" + std::to_string(periodMs));
  }
  void StopTimer(int id) override { m_log.push_back("stop " + std::to_string(id)); }
  void RepairTurn() override {
    m_log.push_back("repair " + m_name);
    if (missingTurns > 0) --missingTurns;
  }
  bool NeedsPicture() const override { return missingTurns > 0; }

  int missingTurns = 0;

private:
  std::vector<std::string>& m_log;
  std::string m_name;
};

struct Frame {
  FakeFrameDocument doc;
  std::vector<std::string> log;
  FakePane panel{log, "panel"}, mainView{log, "main"}, featureView{log, "feature"};
  FrameController frame{&doc};

  void RegisterAll() {
    frame.SetControlView(&panel);
    frame.StartViewTimers();
    frame.SetOpenGLView(&mainView);
    frame.StartViewTimers();
    frame.SetFeatureView(&featureView);
    frame.StartViewTimers();
  }
};

const std::vector<std::string> kStarted = {"start 1/30", "start 3/30", "start 2/30"};
const std::vector<std::string> kStopped = {"stop 1", "stop 3", "stop 2"};

} // namespace

TEST(FrameController, TimersStartWhenTheThirdPaneRegistersInAnyOrder) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    Frame f;
    for (size_t k = 0; k < order.size(); ++k) {
      EXPECT_TRUE(f.log.empty()) << "started before all three panes registered";
      EXPECT_FALSE(f.frame.TimersRunning());
      switch (order[k]) {
      case 0:
        f.frame.SetControlView(&f.panel);
        break;
      case 1:
        f.frame.SetOpenGLView(&f.mainView);
        break;
      default:
        f.frame.SetFeatureView(&f.featureView);
        break;
      }
      f.frame.StartViewTimers();
    }
    EXPECT_EQ(f.log, kStarted);
    EXPECT_TRUE(f.frame.TimersRunning());
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(FrameController, StartWhileRunningAndStopBeforeAllPanesDoNothing) {
  Frame f;
  f.frame.SetOpenGLView(&f.mainView);
  f.frame.SetFeatureView(&f.featureView);
  f.frame.StopViewTimers();
  EXPECT_TRUE(f.log.empty());

  f.frame.SetControlView(&f.panel);
  f.frame.StartViewTimers();
  f.frame.StartViewTimers();
  EXPECT_EQ(f.log, kStarted);

  f.log.clear();
  f.frame.StopViewTimers();
  f.frame.StopViewTimers();
  EXPECT_EQ(f.log, kStopped);
  EXPECT_FALSE(f.frame.TimersRunning());
}

TEST(FrameController, ActivationStartsOneWorkerAndTheTimers) {
  Frame f;
  f.RegisterAll();
  f.frame.OnActivate(false); // stop everything
  f.log.clear();
  const int stops = f.doc.workerStops;

  f.frame.OnActivate(true);
  EXPECT_TRUE(f.frame.IsActive());
  EXPECT_EQ(f.doc.frequencyReads, 1);
  EXPECT_EQ(f.doc.workerStarts, 1);
  EXPECT_EQ(f.log, kStarted);

  // Activation with a worker still there starts no second one.
  f.frame.OnActivate(true);
  EXPECT_EQ(f.doc.workerStarts, 1);
  EXPECT_EQ(f.doc.frequencyReads, 2);

  f.frame.OnActivate(false);
  EXPECT_FALSE(f.frame.IsActive());
  EXPECT_EQ(f.doc.workerStops, stops + 1);
  EXPECT_FALSE(f.doc.workerRunning);
  EXPECT_FALSE(f.frame.TimersRunning());

  // Reactivating starts exactly one new worker.
  f.frame.OnActivate(true);
  EXPECT_EQ(f.doc.workerStarts, 2);
  EXPECT_TRUE(f.doc.workerRunning);
}

TEST(FrameController, DeactivationDuringAnAutomaticSearchKeepsTimersAndWorker) {
  Frame f;
  f.RegisterAll();
  f.frame.OnActivate(true);
  f.doc.autoSearchRunning = true;
  f.log.clear();

  f.frame.OnActivate(false);
  EXPECT_FALSE(f.frame.IsActive());
  EXPECT_TRUE(f.frame.TimersRunning());
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.doc.workerStops, 0);
  EXPECT_TRUE(f.doc.workerRunning);
}

TEST(FrameController, ForgottenPanesGetNoMoreTimerCalls) {
  Frame f;
  f.RegisterAll();
  f.log.clear();
  f.frame.ForgetPanes();
  EXPECT_EQ(f.log, kStopped);
  f.log.clear();
  f.frame.OnActivate(true);
  f.frame.OnActivate(false);
  EXPECT_TRUE(f.log.empty());
}

// A view that lost its picture while the frame is inactive (its timers
// stopped) gets it back from one pass over both views' turns, repeated once
// when a view found the other's turn; while the timers run, their ticks do it.
TEST(FrameController, LostPicturesAreDrawnByOneOrTwoPassesWhileTheTimersAreStopped) {
  struct Case {
    const char* what;
    bool timersRunning;
    int mainMissing, featureMissing;
    std::vector<std::string> repairs;
  };
  const std::vector<std::string> onePass = {"repair main", "repair feature"};
  const std::vector<std::string> twoPasses = {"repair main", "repair feature", "repair main", "repair feature"};
  const Case cases[] = {
      {"timers running", true, 1, 1, {}},
      {"both views on their turns", false, 1, 1, onePass},
      {"nothing lost", false, 0, 0, onePass},
      {"the main view found the fibula view's turn", false, 2, 0, twoPasses},
      {"the fibula view still needs its picture", false, 0, 2, twoPasses},
      {"a view that never gets its picture", false, 5, 0, twoPasses},
  };
  for (const Case& c : cases) {
    Frame f;
    f.RegisterAll();
    f.frame.OnActivate(true);
    if (!c.timersRunning) f.frame.OnActivate(false);
    f.log.clear();
    f.mainView.missingTurns = c.mainMissing;
    f.featureView.missingTurns = c.featureMissing;
    f.frame.RepairViews();
    EXPECT_EQ(f.log, c.repairs) << c.what;
  }
  // Before all panes exist, or once they are forgotten, there is no pass.
  Frame f;
  f.frame.SetOpenGLView(&f.mainView);
  f.frame.SetFeatureView(&f.featureView);
  f.frame.RepairViews();
  EXPECT_TRUE(f.log.empty());
  f.RegisterAll();
  f.frame.ForgetPanes();
  f.log.clear();
  f.frame.RepairViews();
  EXPECT_TRUE(f.log.empty());
}

TEST(FrameController, ClosingSaveThatSucceedsLetsTheWindowCloseSilently) {
  FakeUserInterface ui;
  Frame f;
  f.RegisterAll();
  f.frame.OnActivate(true);
  EXPECT_FALSE(f.frame.KeepOpenAfterClosingSave(true));
  EXPECT_EQ(f.doc.closingSaves, 1);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.questions.empty());
}

// A failure is said at every close, naming the file and the reason, even
// when the same failure was shown after an earlier edit.
TEST(FrameController, ClosingSaveThatFailsAsksToKeepTheWindow) {
  const std::string failure = "The profile could not be saved: /case/profile.ini (No space left on device)";
  struct Case {
    bool canKeepOpen;
    bool reply;
    bool keptOpen;
  };
  for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    SCOPED_TRACE(std::to_string(c.canKeepOpen) + std::to_string(c.reply));
    FakeUserInterface ui;
    ui.yesNoReplies.push_back(c.reply);
    Frame f;
    f.RegisterAll();
    f.frame.OnActivate(true);
    f.doc.closingSaveFailure = failure;
    EXPECT_EQ(f.frame.KeepOpenAfterClosingSave(c.canKeepOpen), c.keptOpen);
    const std::vector<std::string>& said = c.canKeepOpen ? ui.questions : ui.messages;
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(failure), std::string::npos);
    EXPECT_EQ(ui.messages.size() + ui.questions.size(), 1u);
    // Save as names a profile in the case folder only: the way out is to
    // mend the disk or the folder and save again.
    if (c.canKeepOpen) {
      EXPECT_NE(said[0].find("free some disk space"), std::string::npos) << said[0];
      EXPECT_NE(said[0].find("writable"), std::string::npos) << said[0];
      EXPECT_EQ(said[0].find("another folder"), std::string::npos) << said[0];
    }
    // A window kept open goes on analysing.
    EXPECT_EQ(f.doc.workerRunning, c.keptOpen);
  }
}

// On the real document: a case opened from a folder that cannot be written
// and closed without an edit closes without a word, since nothing is lost; a
// change is said with its loss. Tests run as root, whom a read-only folder
// does not stop: a file-size limit fails the writes for root too.
TEST(FrameController, ClosingClaimsLostChangesOnlyWhenThereAreSome) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  CRZBasicFrameworkDoc doc;
  FrameDocumentAdapter shell(doc);
  FrameController frame(&shell);
  ASSERT_TRUE(shell.OpenDocument(tree.RawPath()));
  ASSERT_FALSE(std::filesystem::exists(tree.CaseFolder() + "profile.ini"));
  ASSERT_EQ(::chmod(tree.CaseFolder().c_str(), 0555), 0);
  {
    FileSizeLimit limit(1);
    EXPECT_FALSE(frame.KeepOpenAfterClosingSave(true));
    EXPECT_FALSE(frame.KeepOpenAfterClosingSave(false));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.questions.empty());

    doc.m_vesselPath.m_pathPoints.push_back({0.1f, 0.2f, 0.3f});
    ui.yesNoReplies.push_back(false);
    EXPECT_FALSE(frame.KeepOpenAfterClosingSave(true));
    EXPECT_FALSE(frame.KeepOpenAfterClosingSave(false));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("the changes since the last save are lost"), std::string::npos);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("The changes since the last save are lost."), std::string::npos);
  }
  ASSERT_EQ(::chmod(tree.CaseFolder().c_str(), 0755), 0);
}

TEST(FrameController, OpenCommandsWhileNoCaseAndSaveAsWhileOne) {
  Frame f;
  EXPECT_TRUE(f.frame.IsOpenCommandEnabled());
  EXPECT_FALSE(f.frame.IsSaveProfileAsEnabled());
  f.doc.caseReady = true;
  EXPECT_FALSE(f.frame.IsOpenCommandEnabled());
  EXPECT_TRUE(f.frame.IsSaveProfileAsEnabled());
}

// Help > Usage(Web) asks for the usage page once; a desktop where nothing
// can open it gets one information box naming the address, a browser that
// opens it gets none.
TEST(FrameController, UsagePageThatNoBrowserOpensIsSaidWithItsAddress) {
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "a browser opens it" : "no browser");
    FakeUserInterface ui;
    ui.webPageOpens = opens;
    FrameController::OpenUsageWebPage();
    EXPECT_EQ(ui.webPages, std::vector<std::string>{USAGE_WEB_URL});
    if (opens) {
      EXPECT_TRUE(ui.messages.empty());
      continue;
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("No web browser could open"), std::string::npos) << ui.messages[0];
    EXPECT_NE(ui.messages[0].find(USAGE_WEB_URL), std::string::npos) << ui.messages[0];
    EXPECT_TRUE(ui.questions.empty());
  }
}

TEST(FrameController, WindowPreparedWithinTheScreenAndPaneProportions) {
  const struct {
    int sw, sh, w, h;
  } screens[] = {{1920, 1080, 1240, 900}, {1024, 768, 1024, 733}, {1280, 900, 1240, 865}};
  for (const auto& s : screens) {
    const FrameController::WindowRect r = FrameController::InitialWindowRect(s.sw, s.sh);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, s.w) << s.sw;
    EXPECT_EQ(r.height, s.h) << s.sh;
  }
  const FrameController::PaneWidths w = FrameController::IdealPaneWidths(1000);
  EXPECT_EQ(w.panel, 280);
  EXPECT_EQ(w.main, 520);
  EXPECT_EQ(w.feature, 200);
  const FrameController::PaneWidths odd = FrameController::IdealPaneWidths(1237);
  EXPECT_EQ(odd.panel, 346); // 346.36 truncated
  EXPECT_EQ(odd.main, 643);  // 643.24
  EXPECT_EQ(odd.feature, 247);
}

TEST(FrameController, PanelColumnWidensToItsFormUpToAThird) {
  const struct {
    int client, needed, panel, main, feature;
  } cases[] = {
      {1000, 0, 280, 520, 200},   // no need: the ideal widths
      {1240, 347, 347, 644, 248}, // the share is enough
      {1240, 380, 380, 621, 239}, // the prepared frame: the whole form
      {1024, 400, 341, 493, 190}, // at most a third
      {1920, 380, 537, 998, 384}, // a wide window keeps its proportions
  };
  for (const auto& c : cases) {
    const FrameController::PaneWidths w = FrameController::FittedPaneWidths(c.client, c.needed);
    EXPECT_EQ(w.panel, c.panel) << c.client << " " << c.needed;
    EXPECT_EQ(w.main, c.main) << c.client << " " << c.needed;
    EXPECT_EQ(w.feature, c.feature) << c.client << " " << c.needed;
  }
}

TEST(FrameController, PanesKeepThePanelsLeastSizeInASmallFrame) {
  const struct {
    int clientW, clientH, leastW, leastH, w, h;
  } cases[] = {
      {1240, 853, 61, 61, 1240, 853}, // room enough: the client area
      {1000, 40, 61, 61, 1000, 61},   // too low: the panel's least height
      {131, 700, 61, 61, 218, 700},   // too narrow: 28 % of 218 is 61
      {0, -20, 61, 61, 218, 61},      // nothing left of the client area
      {400, 300, 0, 0, 400, 300},     // the toolkit could not say
  };
  for (const auto& c : cases) {
    const FrameController::AreaSize a = FrameController::PaneArea(c.clientW, c.clientH, c.leastW, c.leastH);
    EXPECT_EQ(a.width, c.w) << c.clientW << "x" << c.clientH;
    EXPECT_EQ(a.height, c.h) << c.clientW << "x" << c.clientH;
    EXPECT_GE(FrameController::IdealPaneWidths(a.width).panel, c.leastW);
  }
}
