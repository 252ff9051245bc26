#include "core/LargeBlocks.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

bool AllZero(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

} // namespace

TEST(LargeBlocks, BlocksOfEverySizeAreZeroWritableAndFreed) {
  // Below the mapping limit, at it, and an odd size above it (the block's
  // end is not on a page boundary).
  const size_t sizes[] = {
      0, 1, 4096, LARGE_BLOCK_MIN_BYTES - 1, LARGE_BLOCK_MIN_BYTES, 3 * LARGE_BLOCK_MIN_BYTES + 12345};
  for (size_t bytes : sizes) {
    for (int round = 0; round < 2; ++round) { // the second block may reuse the first one's memory
      auto block = MakeLargeArray<unsigned char>(bytes);
      ASSERT_NE(block.get(), nullptr) << bytes;
      EXPECT_TRUE(AllZero(block.get(), bytes)) << bytes;
      if (bytes >= LARGE_BLOCK_MIN_BYTES) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % LARGE_BLOCK_MIN_BYTES, 0u) << bytes;
      }
      std::memset(block.get(), 0xAB, bytes); // the whole block is ours (ASan checks the heap ones)
    }
  }
}

TEST(LargeBlocks, ImpossibleSizesFail) {
  EXPECT_EQ(AllocateLargeBlock(SIZE_MAX), nullptr);
  EXPECT_THROW(MakeLargeArray<uint64_t>(SIZE_MAX / 4), std::bad_alloc);
  FreeLargeBlock(nullptr, 1 << 30); // nothing to free
}

TEST(LargeBlocks, TouchingPagesWritesOnlyInsideTheRange) {
  // A range that starts and ends inside pages of a larger vector: the bytes
  // around it keep their values.
  std::vector<unsigned char> v(5 * 4096 + 300, 7);
  AdviseHugePages(v.data(), v.size()); // too small for a huge page: no effect
  TouchPagesInParallel(v.data() + 100, 4 * 4096);
  EXPECT_EQ(v[99], 7);
  EXPECT_EQ(v[100], 0);
  EXPECT_EQ(v[100 + 4 * 4096], 7);
  const uintptr_t first = reinterpret_cast<uintptr_t>(v.data() + 100) / 4096;
  const uintptr_t last = reinterpret_cast<uintptr_t>(v.data() + 100 + 4 * 4096 - 1) / 4096;
  size_t zeros = 0;
  for (unsigned char c : v) zeros += c == 0 ? 1 : 0;
  EXPECT_EQ(zeros, last - first + 1); // one byte in each page the range reaches
}

TEST(LargeBlocks, ReserveForFillEmptiesAndKeepsEnoughRoom) {
  std::vector<int> v(10, 5);
  ReserveForFill(v, 3 << 20); // large enough for huge pages
  EXPECT_TRUE(v.empty());
  ASSERT_GE(v.capacity(), size_t{3} << 20);
  v.resize(size_t{3} << 20, 1); // the touched storage holds the new elements
  EXPECT_EQ(v.back(), 1);
  const int* storage = v.data();
  ReserveForFill(v, 100); // room enough: the storage stays
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.data(), storage);
}
