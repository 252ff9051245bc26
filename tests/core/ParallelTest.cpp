#include "core/Parallel.h"

#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "RefusedThreadStarts.h"

TEST(ParallelFor, CoversTheRangeOnceForAnyThreadCount) {
  for (int threads : {1, 2, 3, 8, 64}) {
    SetParallelThreadCount(threads);
    std::vector<int> hits(1000, 0);
    ParallelFor(0, 1000, [&](int64_t lo, int64_t hi) {
      for (int64_t i = lo; i < hi; ++i) ++hits[static_cast<size_t>(i)];
    });
    for (int h : hits) ASSERT_EQ(h, 1) << threads;
  }
  SetParallelThreadCount(0);
}

TEST(ParallelFor, EmptyRangeAndExceptions) {
  bool called = false;
  ParallelFor(5, 5, [&](int64_t, int64_t) { called = true; });
  EXPECT_FALSE(called);
  SetParallelThreadCount(4);
  EXPECT_THROW(ParallelFor(0, 100,
                           [](int64_t lo, int64_t) {
                             if (lo > 0) throw std::runtime_error("chunk");
                           }),
               std::runtime_error);
  SetParallelThreadCount(0);
}

// Threads are kept between loops; a loop nested in a chunk or started by
// another thread meanwhile must still cover its range once.
TEST(ParallelFor, NestedAndConcurrentLoopsCoverTheirRanges) {
  SetParallelThreadCount(4);
  constexpr int kOuter = 16, kInner = 100;
  std::vector<std::atomic<int>> hits(kOuter * kInner);
  auto nested = [&] {
    ParallelFor(0, kOuter, [&](int64_t lo, int64_t hi) {
      for (int64_t o = lo; o < hi; ++o)
        ParallelFor(0, kInner, [&](int64_t ilo, int64_t ihi) {
          for (int64_t i = ilo; i < ihi; ++i) ++hits[static_cast<size_t>(o * kInner + i)];
        });
    });
  };
  for (int rep = 0; rep < 20; ++rep) {
    std::thread other(nested);
    nested();
    other.join();
  }
  for (const auto& h : hits) ASSERT_EQ(h.load(), 40);
  SetParallelThreadCount(0);
}

// When the system refuses to start threads the loop still covers the range,
// on the calling thread, instead of ending the program.
TEST(ParallelFor, ThreadsThatCannotStartLeaveTheirChunksToTheCaller) {
  SetParallelThreadCount(8);
  std::vector<int> hits(1000, 0);
  {
    RefusedThreadStarts refused;
    ParallelFor(0, 1000, [&](int64_t lo, int64_t hi) {
      for (int64_t i = lo; i < hi; ++i) ++hits[static_cast<size_t>(i)];
    });
  }
  for (int h : hits) ASSERT_EQ(h, 1);
  SetParallelThreadCount(0);
}
