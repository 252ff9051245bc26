// A view makes up a pointer motion only for a move made while its frame is
// the active window and not told by a motion event: never while a menu, a
// dialog or another program is active, and not for a pointer that came to
// rest over the view while the user was elsewhere.
#include "app/PointerCatchUp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Point = PointerCatchUp::Point;

// One step of a scenario: a motion event seen, the ticks started, or a tick
// (the pointer inside the view, no button held unless said) and whether it
// makes up a motion.
struct Step {
  enum Kind { Seen, TicksStarted, Tick } kind;
  Point pointer;
  bool frameActive = true;
  bool expectMotion = false;
  bool buttonHeld = false;
  bool inWindow = true;
};

struct Scenario {
  const char* what;
  std::vector<Step> steps;
};

Step SeenAt(Point p) { return {Step::Seen, p}; }
Step StartedAt(Point p) { return {Step::TicksStarted, p}; }
Step ActiveTick(Point p, bool motion) { return {Step::Tick, p, true, motion}; }
Step InactiveTick(Point p) { return {Step::Tick, p, false, false}; }
Step HeldTick(Point p) { return {Step::Tick, p, true, false, true}; }
Step OutsideTick(Point p) { return {Step::Tick, p, true, false, false, false}; }

} // namespace

TEST(PointerCatchUp, MakesUpOnlyMovesMadeWhileTheFrameIsActive) {
  const Scenario scenarios[] = {
      {"a move that no motion event told of is made up once",
       {StartedAt({5, 5}), SeenAt({10, 10}), ActiveTick({10, 10}, false), ActiveTick({40, 30}, true),
        ActiveTick({40, 30}, false), SeenAt({41, 30}), ActiveTick({41, 30}, false)}},
      {"nothing while a button is held or outside the view",
       {StartedAt({5, 5}), HeldTick({20, 20}), OutsideTick({-3, 20}), ActiveTick({20, 20}, true)}},
      {"while another window is active (the ticks run for a search) the pointer crosses the view: nothing",
       {StartedAt({5, 5}), SeenAt({10, 10}), InactiveTick({60, 60}), InactiveTick({80, 70})}},
      {"back in the frame with the pointer at rest where it stopped meanwhile: nothing, a later move is made up",
       {StartedAt({5, 5}), SeenAt({10, 10}), InactiveTick({80, 70}), ActiveTick({80, 70}, false),
        ActiveTick({90, 70}, true)}},
      {"the ticks stopped meanwhile and start again with the frame's return: nothing for the resting pointer",
       {StartedAt({5, 5}), SeenAt({10, 10}), StartedAt({80, 70}), ActiveTick({80, 70}, false),
        ActiveTick({90, 70}, true)}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    PointerCatchUp c;
    int n = 0;
    for (const Step& step : s.steps) {
      ++n;
      switch (step.kind) {
      case Step::Seen:
        c.Seen(step.pointer);
        break;
      case Step::TicksStarted:
        c.TicksStarted(step.pointer);
        break;
      case Step::Tick:
        EXPECT_EQ(c.MakeUpMotion({step.frameActive, step.buttonHeld, step.pointer, step.inWindow}), step.expectMotion)
            << "step " << n;
        break;
      }
    }
  }
}
