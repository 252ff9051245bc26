/*
 * Checks that each row of a RayRuntime launch runs exactly once at 1, 3 and 8 threads, and that
 * bad arguments return error statuses.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "analysis/RayRuntime.h"
#include "core/Parallel.h"

// Every row of a launch runs exactly once, whatever the thread count, and
// the pool survives many launches.
TEST(RayRuntime, LaunchRunsEveryRowOnce) {
  RayRuntime& rt = RayRuntime::Instance();
  for (int threads : {1, 3, 8}) {
    SetParallelThreadCount(threads);
    for (int rows : {1, 7, 300}) {
      // Atomic counters, because rows may run on several threads at once and plain increments
      // could be lost.
      std::vector<std::atomic<int>> hits(static_cast<size_t>(rows));
      ASSERT_EQ(rt.Launch(rows, [&](int r) { ++hits[static_cast<size_t>(r)]; }), RayStatus::Success);
      EXPECT_EQ(rt.Synchronize(), RayStatus::Success);
      for (const auto& h : hits) ASSERT_EQ(h.load(), 1);
    }
  }
  SetParallelThreadCount(0);
  EXPECT_EQ(rt.Launch(-1, [](int) {}), RayStatus::InvalidValue);
  void* p = nullptr;
  // A zero-byte request counts as an allocation failure.
  EXPECT_EQ(rt.Malloc(&p, 0), RayStatus::MemoryAllocation);
  EXPECT_EQ(rt.Malloc(&p, 64), RayStatus::Success);
  EXPECT_EQ(rt.Memcpy(p, nullptr, 64), RayStatus::InvalidValue);
  EXPECT_EQ(rt.Free(p), RayStatus::Success);
}
