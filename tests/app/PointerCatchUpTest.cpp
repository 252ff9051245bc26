// A view makes up a pointer motion only for a move the user made over the
// view in the frame that no motion event told of: never while another window
// is active or a menu is open, nor over a window lying over the view, and
// not for a pointer that came to rest over the view while the user was
// elsewhere (or while a window lay over it), whether or not ticks came
// meanwhile.
#include "app/PointerCatchUp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Point = PointerCatchUp::Point;

// One step of a scenario: a motion event seen, or a tick (the pointer over
// the view and no button held unless said) and whether it makes up a
// motion.
struct Step {
  bool seen = false;
  Point pointer;
  bool inFrame = true;
  uint64_t departures = 0;
  bool expectMotion = false;
  bool buttonHeld = false;
  bool overView = true;
};

struct Scenario {
  const char* what;
  std::vector<Step> steps;
};

Step Seen(Point p) { return {true, p}; }
// A tick with the user in the frame, who has left it `departures` times.
Step InFrame(Point p, bool motion, uint64_t departures = 0) { return {false, p, true, departures, motion}; }
// A tick while another window is active or a menu is open.
Step Away(Point p, uint64_t departures) { return {false, p, false, departures}; }
Step Held(Point p) { return {false, p, true, 0, false, true}; }
// A tick with the pointer outside the view, or over another window lying
// over it while the frame is still active.
Step Outside(Point p) { return {false, p, true, 0, false, false, false}; }

} // namespace

TEST(PointerCatchUp, MakesUpOnlyMovesTheUserMadeInTheFrame) {
  const Scenario scenarios[] = {
      {"a move that no motion event told of is made up once; not the pointer resting where the frame came up",
       {InFrame({20, 20}, false), InFrame({40, 30}, true), InFrame({40, 30}, false), Seen({41, 30}),
        InFrame({41, 30}, false)}},
      {"nothing while a button is held or outside the view",
       {InFrame({5, 5}, false), Held({20, 20}), Outside({-3, 20}), InFrame({20, 20}, true)}},
      {"another window active or a menu open (the ticks go on): the pointer crosses the view, nothing",
       {InFrame({10, 10}, false), Away({60, 60}, 1), Away({80, 70}, 1)}},
      {"back in the frame after ticks away, the pointer at rest where it stopped: nothing; a later move is made up",
       {InFrame({10, 10}, false), Away({60, 60}, 1), InFrame({80, 70}, false, 1), InFrame({90, 70}, true, 1)}},
      {"back in the frame with no tick while away (the ticks stopped, or a menu came and went between two)",
       {InFrame({10, 10}, false), InFrame({80, 70}, false, 1), InFrame({90, 70}, true, 1),
        InFrame({50, 50}, false, 3)}},
      {"the pointer onto a window over the view before the frame is deactivated, then that window gone: nothing",
       {InFrame({10, 10}, false), Outside({60, 60}), Outside({60, 60}), InFrame({60, 60}, false),
        InFrame({61, 60}, true)}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    PointerCatchUp c;
    int n = 0;
    for (const Step& step : s.steps) {
      ++n;
      if (step.seen) {
        c.Seen(step.pointer);
        continue;
      }
      const bool over = step.overView;
      EXPECT_EQ(c.MakeUpMotion({step.inFrame, step.departures, step.buttonHeld, step.pointer, [over] { return over; }}),
                step.expectMotion)
          << "step " << n;
    }
  }
}
