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
