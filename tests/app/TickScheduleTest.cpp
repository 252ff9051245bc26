// The views' ticks wait for the idle loop, keep about one period between
// them whatever the loop was busy with, fall on the same grid for every
// pane, and wait for the toolkit to finish a resize; a tick asked for on its
// own comes once, also while the ticks are stopped.
#include "app/TickSchedule.h"

#include <gtest/gtest.h>

TEST(TickSchedule, TicksComeFromTheIdleLoopOnePeriodApart) {
  TickSchedule t;
  EXPECT_FALSE(t.TakeTick(0));
  EXPECT_EQ(t.WaitMs(0), -1); // stopped: nothing to wake for
  t.Start(30, 990);
  EXPECT_EQ(t.WaitMs(990), 30);
  EXPECT_FALSE(t.TakeTick(1019));
  EXPECT_EQ(t.WaitMs(1019), 1);
  EXPECT_TRUE(t.TakeTick(1020));
  EXPECT_FALSE(t.TakeTick(1020)); // one tick per period
  EXPECT_EQ(t.WaitMs(1020), 30);
  EXPECT_TRUE(t.TakeTick(1055)); // a little late: the next keeps its place
  EXPECT_EQ(t.WaitMs(1055), 25);
}

TEST(TickSchedule, PanesStartedApartFallDueTogether) {
  TickSchedule a, b;
  a.Start(30, 3);
  b.Start(30, 17);
  EXPECT_TRUE(a.TakeTick(30));
  EXPECT_FALSE(b.TakeTick(30));
  // From now on both are due at the same moments: one wake-up for both.
  EXPECT_EQ(a.WaitMs(31), 29);
  EXPECT_EQ(b.WaitMs(31), 29);
}

TEST(TickSchedule, ABusyLoopGetsOneLateTickAndThenAFullPeriod) {
  TickSchedule t;
  t.Start(30, 0);
  // A 500 ms frame (or a menu being painted) kept the loop busy: the ticks
  // missed meanwhile are not made up in a burst that would starve it again.
  EXPECT_TRUE(t.TakeTick(530));
  EXPECT_FALSE(t.TakeTick(531));
  EXPECT_FALSE(t.TakeTick(559));
  EXPECT_TRUE(t.TakeTick(570));
}

TEST(TickSchedule, StopAndRestart) {
  TickSchedule t;
  t.Start(30, 0);
  t.Stop();
  EXPECT_FALSE(t.IsRunning());
  EXPECT_FALSE(t.TakeTick(100));
  t.Start(30, 100);
  EXPECT_FALSE(t.TakeTick(110));
  EXPECT_TRUE(t.TakeTick(120));
}

TEST(TickSchedule, TicksWaitUntilTheToolkitHasBeenQuietForAPeriod) {
  TickSchedule t;
  t.NoteToolkitActivity(0); // stopped: nothing to hold back
  t.Start(30, 0);
  // A resize lays out and paints over several toolkit frames.
  for (int64_t at : {20, 36, 52}) t.NoteToolkitActivity(at);
  EXPECT_FALSE(t.TakeTick(60));
  EXPECT_EQ(t.WaitMs(60), 22);
  EXPECT_TRUE(t.TakeTick(82));
  // Activity long before the next tick is due changes nothing.
  t.NoteToolkitActivity(83);
  EXPECT_FALSE(t.TakeTick(113));
  EXPECT_TRUE(t.TakeTick(120));
}

TEST(TickSchedule, ATickAskedForComesOnceTheToolkitIsQuietAndThenNoMore) {
  TickSchedule t; // stopped: the frame is inactive
  // The exposure that asks for the tick is itself toolkit activity.
  t.NoteToolkitActivity(95);
  t.RequestOnce(30, 100);
  EXPECT_EQ(t.WaitMs(100), 25);
  EXPECT_FALSE(t.TakeTick(110));
  // More painting (the rest of the window) holds it back; a second request
  // before it is taken adds no tick, and one that needs less quiet brings it
  // no earlier.
  t.NoteToolkitActivity(120);
  EXPECT_EQ(t.WaitMs(121), 29);
  t.RequestOnce(30, 121);
  t.RequestOnce(0, 122);
  EXPECT_FALSE(t.TakeTick(149));
  EXPECT_EQ(t.WaitMs(149), 1);
  EXPECT_TRUE(t.TakeTick(150));
  // One tick, not a running loop: nothing more to wake for.
  EXPECT_FALSE(t.TakeTick(400));
  EXPECT_EQ(t.WaitMs(400), -1);
  EXPECT_FALSE(t.IsRunning());

  // Long after the last activity the tick is due at once.
  t.RequestOnce(30, 1000);
  EXPECT_EQ(t.WaitMs(1000), 0);
  EXPECT_TRUE(t.TakeTick(1000));
  EXPECT_FALSE(t.TakeTick(1000));
}

TEST(TickSchedule, ATickAskedForBesidesRunningTicksKeepsTheirGrid) {
  TickSchedule t;
  t.Start(30, 0);
  t.RequestOnce(10, 5);
  EXPECT_EQ(t.WaitMs(5), 0);
  EXPECT_TRUE(t.TakeTick(5));
  EXPECT_TRUE(t.TakeTick(30)); // the periodic one is still due on its grid
  EXPECT_FALSE(t.TakeTick(31));
  // One taken late in a period does not put the next periodic one off.
  t.RequestOnce(10, 45);
  EXPECT_TRUE(t.TakeTick(45));
  EXPECT_FALSE(t.TakeTick(59));
  EXPECT_TRUE(t.TakeTick(60));
  t.Stop();
  EXPECT_EQ(t.WaitMs(70), -1);
}
