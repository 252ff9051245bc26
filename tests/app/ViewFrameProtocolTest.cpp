#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "FakeFrameDocument.h"
#include "app/AppIds.h"
#include "app/FeatureViewFrameProtocol.h"
#include "app/MainViewFrameProtocol.h"
#include "app/PerfClock.h"

namespace {

class FakeClock : public PerfClock {
public:
  int64_t Counter() override {
    ++counterReads;
    return now;
  }
  int64_t Frequency() override {
    ++frequencyReads;
    return frequency;
  }
  int64_t now = 5000;
  int64_t frequency = 1000; // ticks per second: one tick is a millisecond
  int counterReads = 0, frequencyReads = 0;
};

struct Views {
  FakeFrameDocument doc;
  FakeClock clock;
  MainViewFrameProtocol main{doc, clock};
  FeatureViewFrameProtocol feature{doc};
  int mainDraws = 0, featureDraws = 0;
  int width = 600, height = 800;

  bool TickMain() {
    return main.OnDraw(width, height, [this] { ++mainDraws; });
  }
  bool TickFeature() {
    return feature.OnDraw(width / 3, height, [this] {
      ++featureDraws;
      EXPECT_FALSE(doc.caseReady) << "the worker must see no case while the fibula view draws";
    });
  }
};

} // namespace

TEST(ViewFrameProtocol, WithoutACaseTheMainViewOnlyMeasuresItsTicks) {
  Views v;
  EXPECT_FALSE(v.TickMain());
  EXPECT_EQ(v.doc.frameRate, 0.0f); // no previous stamp on the first turn
  v.clock.now += 40;
  EXPECT_FALSE(v.TickMain());
  EXPECT_FLOAT_EQ(v.doc.frameRate, 25.0f);
  v.clock.now += 50;
  v.TickMain();
  EXPECT_FLOAT_EQ(v.doc.frameRate, 20.0f);
  EXPECT_FALSE(v.TickFeature());
  EXPECT_EQ(v.doc.renderTurn, FrameDocument::RENDER_TURN_MAIN);
  EXPECT_EQ(v.mainDraws + v.featureDraws, 0);
}

TEST(ViewFrameProtocol, WithACaseTheTwoViewsDrawInTurn) {
  Views v;
  v.doc.caseReady = true;
  for (int round = 0; round < 3; ++round) {
    ++v.doc.viewChanges; // something new to show each round
    EXPECT_TRUE(v.TickMain());
    EXPECT_EQ(v.doc.renderTurn, FrameDocument::RENDER_TURN_FEATURE);
    // A main tick out of turn changes nothing, not even the frame rate.
    const int writes = v.doc.frameRateWrites;
    v.clock.now += 30;
    EXPECT_FALSE(v.TickMain());
    EXPECT_EQ(v.doc.frameRateWrites, writes);
    EXPECT_TRUE(v.TickFeature());
    EXPECT_EQ(v.doc.renderTurn, FrameDocument::RENDER_TURN_MAIN);
    EXPECT_TRUE(v.doc.caseReady);
    EXPECT_FALSE(v.TickFeature());
    v.clock.now += 30;
  }
  EXPECT_EQ(v.mainDraws, 3);
  EXPECT_EQ(v.featureDraws, 3);
  EXPECT_EQ(v.doc.caseReadyChanges, std::vector<bool>({false, true, false, true, false, true}));
  // Drawn main frames came every 60 ms.
  EXPECT_FLOAT_EQ(v.doc.frameRate, 1000.0f / 60.0f);
}

TEST(ViewFrameProtocol, ASearchStepWithoutRedrawSkipsTheFrameAndKeepsTheTurn) {
  Views v;
  v.doc.caseReady = true;
  v.doc.shapeErrorEnabled = true;
  v.TickMain(); // first turn: a stamp only
  v.doc.renderTurn = FrameDocument::RENDER_TURN_MAIN;
  v.mainDraws = 0;
  v.doc.autoSearchRunning = true;
  v.doc.redrawReplies = {false, true};
  const int frequencyReads = v.clock.frequencyReads;

  v.clock.now += 30;
  EXPECT_FALSE(v.TickMain());
  EXPECT_EQ(v.mainDraws, 0);
  EXPECT_EQ(v.doc.renderTurn, FrameDocument::RENDER_TURN_MAIN);
  EXPECT_EQ(v.clock.frequencyReads, frequencyReads); // frequency not read again
  EXPECT_FALSE(v.TickFeature());

  v.clock.now += 30;
  EXPECT_TRUE(v.TickMain());
  EXPECT_EQ(v.mainDraws, 1);
  EXPECT_EQ(v.doc.searchSteps, 2);
  EXPECT_EQ(v.doc.renderTurn, FrameDocument::RENDER_TURN_FEATURE);

  // No search step while the shape error is off, even with a search flagged.
  v.doc.renderTurn = FrameDocument::RENDER_TURN_MAIN;
  v.doc.shapeErrorEnabled = false;
  v.TickMain();
  EXPECT_EQ(v.doc.searchSteps, 2);
}

TEST(ViewFrameProtocol, TwoTurnsWithoutTimeBetweenKeepTheLastRate) {
  Views v;
  v.TickMain();
  v.clock.now += 100;
  v.TickMain();
  ASSERT_FLOAT_EQ(v.doc.frameRate, 10.0f);
  v.TickMain(); // same counter value
  EXPECT_FLOAT_EQ(v.doc.frameRate, 10.0f);
}

TEST(ViewFrameProtocol, ATurnWithNothingNewDrawsNothingAndStillPassesOn) {
  Views v;
  v.doc.caseReady = true;
  EXPECT_TRUE(v.TickMain()); // the first frame of the case
  EXPECT_TRUE(v.TickFeature());
  const float rate = v.doc.frameRate;
  for (int round = 0; round < 4; ++round) {
    v.clock.now += 30;
    EXPECT_FALSE(v.TickMain());
    EXPECT_EQ(v.doc.renderTurn, FrameDocument::RENDER_TURN_FEATURE);
    EXPECT_FALSE(v.TickFeature());
    EXPECT_EQ(v.doc.renderTurn, FrameDocument::RENDER_TURN_MAIN);
  }
  EXPECT_EQ(v.mainDraws, 1);
  EXPECT_EQ(v.featureDraws, 1);
  // The skipped turns leave the rate alone.
  EXPECT_EQ(v.doc.frameRate, rate);
  // Only one caseReady spell per drawn fibula frame.
  EXPECT_EQ(v.doc.caseReadyChanges, std::vector<bool>({false, true}));
}

TEST(ViewFrameProtocol, TheFirstFrameAfterAPauseKeepsTheLastRate) {
  Views v;
  v.doc.caseReady = true;
  v.TickMain();
  v.TickFeature();
  v.clock.now += 40;
  ++v.doc.viewChanges;
  v.TickMain();
  ASSERT_FLOAT_EQ(v.doc.frameRate, 25.0f);
  v.TickFeature();
  // The frame was inactive for a minute; its first turn draws.
  v.clock.now += 60000;
  v.main.OnTicksStarted();
  ++v.doc.viewChanges;
  EXPECT_TRUE(v.TickMain());
  EXPECT_FLOAT_EQ(v.doc.frameRate, 25.0f);
  v.TickFeature();
  v.clock.now += 50;
  ++v.doc.viewChanges;
  EXPECT_TRUE(v.TickMain());
  EXPECT_FLOAT_EQ(v.doc.frameRate, 20.0f);
}

TEST(ViewFrameProtocol, EachKindOfChangeDrawsTheNextTurnOfBothViews) {
  // Input, plan edits, analysis results, the opacity and display switches all
  // reach the views through the document's change count.
  struct Change {
    const char* what;
    void (*apply)(Views&);
  };
  const Change changes[] = {
      {"change count (input, plan edit, analysis result, opacity)", [](Views& v) { ++v.doc.viewChanges; }},
      {"resize", [](Views& v) { v.width += 10; }},
      {"refresh request", [](Views& v) { v.doc.refreshPending = true; }},
      {"exposure",
       [](Views& v) {
         v.main.LastFrame().Forget();
         v.feature.LastFrame().Forget();
       }},
  };
  for (const Change& c : changes) {
    Views v;
    v.doc.caseReady = true;
    v.TickMain();
    v.TickFeature();
    ASSERT_FALSE(v.TickMain());
    ASSERT_FALSE(v.TickFeature());
    c.apply(v);
    EXPECT_TRUE(v.TickMain()) << c.what;
    EXPECT_TRUE(v.TickFeature()) << c.what;
    v.doc.refreshPending = false;
    EXPECT_FALSE(v.TickMain()) << c.what << ": drawn once";
    EXPECT_FALSE(v.TickFeature()) << c.what << ": drawn once";
    EXPECT_EQ(v.mainDraws, 2) << c.what;
    EXPECT_EQ(v.featureDraws, 2) << c.what;
  }
}

TEST(ViewFrameProtocol, AChangeWhileAFrameDrawsDrawsTheNextTurnToo) {
  Views v;
  v.doc.caseReady = true;
  EXPECT_TRUE(v.main.OnDraw(v.width, v.height, [&v] { ++v.doc.viewChanges; }));
  v.TickFeature();
  EXPECT_TRUE(v.TickMain());
}

TEST(ViewFrameProtocol, ASearchStepThatAsksForARedrawDrawsWithoutOtherChange) {
  Views v;
  v.doc.caseReady = true;
  v.TickMain();
  v.TickFeature();
  v.doc.shapeErrorEnabled = true;
  v.doc.autoSearchRunning = true;
  EXPECT_TRUE(v.TickMain());
  EXPECT_EQ(v.doc.searchSteps, 1);
}

TEST(ViewFrameProtocol, TheFrameRateCountsOnlyFramesDrawnOneAfterAnother) {
  // Each main turn comes the given milliseconds after the one before, draws
  // (something new to show) or not, and the fibula view's turn follows it.
  struct Turn {
    int afterMs;
    bool draws;
  };
  constexpr float kTickRate = 1000.0f / TIMER_PERIOD_MS;
  struct Case {
    const char* what;
    std::vector<Turn> turns;
    std::optional<float> rate; // published by the last turn; none: it publishes nothing
  };
  const Case cases[] = {
      {"drawing every 60 ms", {{0, true}, {60, true}, {60, true}, {60, true}}, 1000.0f / 60.0f},
      {"drawing on every tick", {{0, true}, {30, true}, {30, true}}, kTickRate},
      {"a frame drawn after idle turns", {{0, true}, {60, true}, {30, false}, {30, false}, {30, true}}, std::nullopt},
      {"the second frame after idle turns",
       {{0, true}, {60, true}, {30, false}, {30, false}, {30, true}, {40, true}},
       25.0f},
      {"two frames the ticks' jitter brought closer than a period", {{0, true}, {20, true}}, kTickRate},
      {"jitter evened out over the run", {{0, true}, {50, true}, {70, true}, {50, true}, {70, true}}, 1000.0f / 60.0f},
      {"only the last half second of a run counts",
       {{0, true}, {200, true}, {200, true}, {100, true}, {100, true}, {100, true}, {100, true}, {100, true}},
       10.0f},
  };
  for (const Case& c : cases) {
    Views v;
    v.doc.caseReady = true;
    int writesBefore = 0;
    for (const Turn& t : c.turns) {
      v.clock.now += t.afterMs;
      if (t.draws) ++v.doc.viewChanges;
      writesBefore = v.doc.frameRateWrites;
      EXPECT_EQ(v.TickMain(), t.draws) << c.what;
      v.TickFeature();
    }
    if (c.rate) {
      EXPECT_GT(v.doc.frameRateWrites, writesBefore) << c.what;
      EXPECT_FLOAT_EQ(v.doc.frameRate, *c.rate) << c.what;
    } else {
      EXPECT_EQ(v.doc.frameRateWrites, writesBefore) << c.what << ": published " << v.doc.frameRate;
    }
    EXPECT_LE(v.doc.frameRate, kTickRate) << c.what;
  }
}

TEST(ViewFrameProtocol, AnIdleViewKeepsTheRateItLastDrewAt) {
  Views v;
  v.doc.caseReady = true;
  for (int frame = 0; frame < 4; ++frame) {
    ++v.doc.viewChanges;
    v.TickMain();
    v.TickFeature();
    v.clock.now += 60;
  }
  ASSERT_FLOAT_EQ(v.doc.frameRate, 1000.0f / 60.0f);
  // At rest the turns come on every tick, a little early or late; a single
  // frame now and then (an analysis result) is no run of frames either.
  const int writes = v.doc.frameRateWrites;
  for (int turn = 0; turn < 40; ++turn) {
    v.clock.now += turn % 3 == 0 ? 27 : 31;
    if (turn % 10 == 5) ++v.doc.viewChanges;
    v.TickMain();
    v.TickFeature();
  }
  EXPECT_EQ(v.doc.frameRateWrites, writes);
  EXPECT_FLOAT_EQ(v.doc.frameRate, 1000.0f / 60.0f);
}

TEST(ViewFrameProtocol, TheFirstFrameOfACaseShowsNoRateOfTheTurnsBeforeIt) {
  Views v;
  v.TickMain();
  v.clock.now += 27;
  v.TickMain();
  ASSERT_GT(v.doc.frameRate, 0.0f); // turns without a case measure their own rate
  v.doc.caseReady = true;
  v.clock.now += 30;
  EXPECT_TRUE(v.TickMain());
  EXPECT_EQ(v.doc.frameRate, 0.0f);
  v.TickFeature();
  v.clock.now += 60;
  ++v.doc.viewChanges;
  EXPECT_TRUE(v.TickMain());
  EXPECT_FLOAT_EQ(v.doc.frameRate, 1000.0f / 60.0f);
}

TEST(ViewFrameProtocol, ASearchStepWithoutAPictureDoesNotEndTheRun) {
  Views v;
  v.doc.caseReady = true;
  v.TickMain();
  v.TickFeature();
  v.doc.shapeErrorEnabled = true;
  v.doc.autoSearchRunning = true;
  v.doc.redrawReplies = {false, true};
  v.clock.now += 30;
  EXPECT_FALSE(v.TickMain()); // a step without a picture keeps the turn
  v.clock.now += 30;
  EXPECT_TRUE(v.TickMain());
  // Two frames 60 ms apart, the step's time counted in.
  EXPECT_FLOAT_EQ(v.doc.frameRate, 1000.0f / 60.0f);
}

// Save the profile as pauses the case (caseReady cleared, the case still
// loaded) while its dialogs are open: the views only draw again a picture
// their windows lost, and neither those frames nor the paused turns touch the
// frame rate, so the field still shows the rate of the last run of frames.
// Nothing ends the pause meanwhile, not even for the length of a frame: the
// analysis worker (alive while the automatic search runs) would start a pass
// that the dialog's save then waits for.
TEST(ViewFrameProtocol, APausedCaseOnlyDrawsLostPicturesAndKeepsTheRate) {
  Views v;
  v.doc.caseLoaded = v.doc.caseReady = true;
  for (int frame = 0; frame < 4; ++frame) {
    ++v.doc.viewChanges;
    v.TickMain();
    v.TickFeature();
    v.clock.now += 60;
  }
  ASSERT_FLOAT_EQ(v.doc.frameRate, 1000.0f / 60.0f);
  const int writes = v.doc.frameRateWrites;

  v.doc.caseReady = false; // the dialog opens; the ticks still run a while
  v.doc.caseReadyChanges.clear();
  for (int turn = 0; turn < 3; ++turn) {
    v.clock.now += 30;
    EXPECT_FALSE(v.TickMain());
    EXPECT_FALSE(v.TickFeature());
  }
  // Another window went over both views and away again.
  v.main.LastFrame().Forget();
  v.feature.LastFrame().Forget();
  v.clock.now += 30;
  EXPECT_TRUE(v.main.OnDraw(v.width, v.height, [&v] {
    ++v.mainDraws;
    EXPECT_FALSE(v.doc.caseReady) << "the main view's frame ended the pause";
  }));
  EXPECT_TRUE(v.TickFeature());
  EXPECT_FALSE(v.TickMain());
  EXPECT_FALSE(v.TickFeature());
  // The frame's repair turns, the path of a lost picture while the ticks
  // are stopped.
  v.main.LastFrame().Forget();
  v.feature.LastFrame().Forget();
  EXPECT_TRUE(v.main.RepairTurn(v.width, v.height, [&v] {
    ++v.mainDraws;
    EXPECT_FALSE(v.doc.caseReady) << "the main view's repair ended the pause";
  }));
  EXPECT_TRUE(v.feature.RepairTurn(v.width / 3, v.height, [&v] { ++v.featureDraws; }));
  EXPECT_FALSE(v.doc.caseReady);
  EXPECT_TRUE(v.doc.caseReadyChanges.empty()) << "the pause was ended for a while";
  EXPECT_EQ(v.mainDraws, 6);
  EXPECT_EQ(v.featureDraws, 6);
  EXPECT_EQ(v.doc.frameRateWrites, writes);

  // The dialog closes; the frame is activated again and the next tick draws
  // (the window was exposed once more). A save opens no new case.
  v.doc.caseReady = true;
  v.main.OnTicksStarted();
  v.main.LastFrame().Forget();
  v.clock.now += 30;
  EXPECT_TRUE(v.TickMain());
  EXPECT_FLOAT_EQ(v.doc.frameRate, 1000.0f / 60.0f);
}

// The frame's repair turns, outside the ticks (the frame is inactive): each
// view draws on its own turn only what it lost, passes the turn on, and
// measures nothing; the next run of ticks measures afresh.
TEST(ViewFrameProtocol, RepairTurnsDrawOnlyLostPicturesAndMeasureNothing) {
  Views v;
  auto repairMain = [&v] { return v.main.RepairTurn(v.width, v.height, [&v] { ++v.mainDraws; }); };
  auto repairFeature = [&v] {
    return v.feature.RepairTurn(v.width / 3, v.height, [&v] {
      ++v.featureDraws;
      EXPECT_FALSE(v.doc.caseReady) << "the worker must see no case while the fibula view draws";
    });
  };
  // Without a case nothing is drawn and the turn stays with the main view.
  EXPECT_FALSE(repairMain());
  EXPECT_FALSE(repairFeature());
  EXPECT_EQ(v.doc.renderTurn, FrameDocument::RENDER_TURN_MAIN);
  EXPECT_EQ(v.doc.frameRateWrites, 0);

  v.doc.caseLoaded = v.doc.caseReady = true;
  for (int frame = 0; frame < 3; ++frame) {
    ++v.doc.viewChanges;
    v.TickMain();
    v.TickFeature();
    v.clock.now += 40;
  }
  ASSERT_FLOAT_EQ(v.doc.frameRate, 25.0f);
  const int writes = v.doc.frameRateWrites;
  const int mainDraws = v.mainDraws, featureDraws = v.featureDraws;

  // Nothing lost: no drawing, the turns still pass; a refresh request alone
  // is no lost picture.
  v.doc.refreshPending = true;
  EXPECT_FALSE(v.main.NeedsPicture(v.width, v.height));
  EXPECT_FALSE(repairMain());
  EXPECT_EQ(v.doc.renderTurn, FrameDocument::RENDER_TURN_FEATURE);
  EXPECT_FALSE(repairFeature());
  EXPECT_EQ(v.doc.renderTurn, FrameDocument::RENDER_TURN_MAIN);
  v.doc.refreshPending = false;

  // The main view is exposed while the turn is the fibula view's: its own
  // repair does nothing until the turn comes back.
  v.doc.renderTurn = FrameDocument::RENDER_TURN_FEATURE;
  v.main.LastFrame().Forget();
  EXPECT_TRUE(v.main.NeedsPicture(v.width, v.height));
  EXPECT_FALSE(repairMain());
  EXPECT_FALSE(repairFeature());
  EXPECT_TRUE(repairMain());
  EXPECT_FALSE(v.main.NeedsPicture(v.width, v.height));
  // A new size is a lost picture too; repairs 200 ms apart are no run.
  v.clock.now += 200;
  v.width += 50;
  EXPECT_TRUE(v.feature.NeedsPicture(v.width / 3, v.height));
  EXPECT_TRUE(repairFeature());
  EXPECT_TRUE(repairMain());
  EXPECT_TRUE(v.doc.caseReady);
  EXPECT_EQ(v.mainDraws, mainDraws + 2);
  EXPECT_EQ(v.featureDraws, featureDraws + 1);
  EXPECT_EQ(v.doc.frameRateWrites, writes);

  // The ticks start again: the first drawn frame publishes nothing, the
  // second the rate of the new run.
  v.doc.renderTurn = FrameDocument::RENDER_TURN_MAIN;
  v.main.OnTicksStarted();
  v.clock.now += 30;
  ++v.doc.viewChanges;
  EXPECT_TRUE(v.TickMain());
  EXPECT_EQ(v.doc.frameRateWrites, writes);
  v.TickFeature();
  v.clock.now += 60;
  ++v.doc.viewChanges;
  EXPECT_TRUE(v.TickMain());
  EXPECT_FLOAT_EQ(v.doc.frameRate, 1000.0f / 60.0f);
}

// Each view's repair turn waits for its own turn and for a case, the fibula
// view's as the main view's: without a case neither view lacks a picture nor
// draws one on its turn, and a fibula view exposed on the main view's turn
// draws once the main view has passed the turn on.
TEST(ViewFrameProtocol, RepairTurnsWaitForTheirTurnAndACase) {
  Views v;
  auto repairMain = [&v] { return v.main.RepairTurn(v.width, v.height, [&v] { ++v.mainDraws; }); };
  auto repairFeature = [&v] { return v.feature.RepairTurn(v.width / 3, v.height, [&v] { ++v.featureDraws; }); };
  EXPECT_FALSE(v.main.NeedsPicture(v.width, v.height));
  EXPECT_FALSE(v.feature.NeedsPicture(v.width / 3, v.height));
  v.doc.renderTurn = FrameDocument::RENDER_TURN_FEATURE;
  EXPECT_FALSE(repairFeature());
  EXPECT_EQ(v.featureDraws, 0);

  v.doc.caseLoaded = v.doc.caseReady = true;
  v.doc.renderTurn = FrameDocument::RENDER_TURN_MAIN;
  EXPECT_TRUE(v.feature.NeedsPicture(v.width / 3, v.height));
  EXPECT_FALSE(repairFeature());
  EXPECT_EQ(v.featureDraws, 0);
  EXPECT_TRUE(repairMain());
  EXPECT_TRUE(repairFeature());
  EXPECT_EQ(v.featureDraws, 1);
  EXPECT_FALSE(v.feature.NeedsPicture(v.width / 3, v.height));
}

// A running search keeps the ticks going behind a dialog that pauses the
// case, so they are not started again when it closes: the paused turns end
// the run of frames all the same, and the first frame after the pause keeps
// the rate of the run before it instead of counting the pause in.
TEST(ViewFrameProtocol, APauseWhileTheTicksRunEndsTheRunOfFrames) {
  Views v;
  v.doc.caseLoaded = v.doc.caseReady = true;
  for (int frame = 0; frame < 4; ++frame) {
    ++v.doc.viewChanges;
    v.TickMain();
    v.TickFeature();
    v.clock.now += 60;
  }
  ASSERT_FLOAT_EQ(v.doc.frameRate, 1000.0f / 60.0f);

  v.doc.caseReady = false;
  for (int turn = 0; turn < 3; ++turn) {
    EXPECT_FALSE(v.TickMain());
    EXPECT_FALSE(v.TickFeature());
    v.clock.now += 30;
  }
  v.doc.caseReady = true;
  ++v.doc.viewChanges;
  EXPECT_TRUE(v.TickMain());
  EXPECT_FLOAT_EQ(v.doc.frameRate, 1000.0f / 60.0f);
  v.TickFeature();
  v.clock.now += 50;
  ++v.doc.viewChanges;
  EXPECT_TRUE(v.TickMain());
  EXPECT_FLOAT_EQ(v.doc.frameRate, 20.0f);
}
