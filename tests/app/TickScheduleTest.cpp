// The views' ticks wait for the idle loop and keep at least one period
// between them, whatever the loop was busy with.
#include "app/TickSchedule.h"

#include <gtest/gtest.h>

TEST(TickSchedule, TicksComeFromTheIdleLoopOnePeriodApart) {
  TickSchedule t;
  EXPECT_FALSE(t.TakeTick(0));
  EXPECT_EQ(t.WaitMs(0), -1); // stopped: nothing to wake for
  t.Start(30, 1000);
  EXPECT_EQ(t.WaitMs(1000), 30);
  EXPECT_FALSE(t.TakeTick(1029));
  EXPECT_EQ(t.WaitMs(1029), 1);
  EXPECT_TRUE(t.TakeTick(1030));
  EXPECT_FALSE(t.TakeTick(1030)); // one tick per period
  EXPECT_EQ(t.WaitMs(1030), 30);
}

TEST(TickSchedule, ABusyLoopGetsOneLateTickAndThenAFullPeriod) {
  TickSchedule t;
  t.Start(30, 0);
  // A 500 ms frame (or a menu being painted) kept the loop busy: the ticks
  // missed meanwhile are not made up in a burst that would starve it again.
  EXPECT_TRUE(t.TakeTick(530));
  EXPECT_FALSE(t.TakeTick(531));
  EXPECT_FALSE(t.TakeTick(559));
  EXPECT_TRUE(t.TakeTick(560));
}

TEST(TickSchedule, StopAndRestart) {
  TickSchedule t;
  t.Start(30, 0);
  t.Stop();
  EXPECT_FALSE(t.IsRunning());
  EXPECT_FALSE(t.TakeTick(100));
  t.Start(30, 100);
  EXPECT_FALSE(t.TakeTick(110));
  EXPECT_TRUE(t.TakeTick(130));
}
