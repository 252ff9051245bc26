/*
 * Checks BufferHolder, which owns one zero-filled block sized by an element count. Each Alloc call
 * must give exactly count times the element size. Negative or oversized counts must fail without
 * touching a block already held. A move must hand the block over and leave the source empty.
 */
#include "core/BufferHolder.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(BufferHolder, AllocatesBlocksOfTheAskedSize) {
  struct Case {
    const char* name;
    bool (*alloc)(BufferHolder&);
    int64_t bytes;
  };
  // The expected totals give the element sizes: shorts 2 bytes, ints 4 and vectors 16 (3 * 16 =
  // 48).
  const Case cases[] = {
      {"AllocBytes(16)", [](BufferHolder& h) { return h.AllocBytes(16); }, 16},
      {"AllocShorts(10)", [](BufferHolder& h) { return h.AllocShorts(10); }, 20},
      {"AllocInts(10)", [](BufferHolder& h) { return h.AllocInts(10); }, 40},
      {"AllocVectors(3)", [](BufferHolder& h) { return h.AllocVectors(3); }, 48},
      {"Alloc1MB", [](BufferHolder& h) { return h.Alloc1MB(); }, 0x100000},
      {"Alloc4MB", [](BufferHolder& h) { return h.Alloc4MB(); }, 0x400000},
  };
  for (const Case& c : cases) {
    BufferHolder h;
    EXPECT_TRUE(c.alloc(h)) << c.name;
    ASSERT_NE(h.Data(), nullptr) << c.name;
    EXPECT_EQ(h.SizeBytes(), c.bytes) << c.name;
    // Every byte must read zero, so allocation clears the block and does not merely reserve it.
    for (int64_t i = 0; i < c.bytes; ++i) ASSERT_EQ(h.Bytes()[i], 0) << c.name << " reads zero at " << i;
    std::memset(h.Data(), 0xAB, static_cast<size_t>(c.bytes)); // the whole block is ours (ASan checks)
  }
}

TEST(BufferHolder, BadCountsFailAndLeaveTheHolderAsItWas) {
  struct Case {
    const char* name;
    bool (*alloc)(BufferHolder&);
  };
  // Besides the negative counts, the large ones are positive but too big. 2^62 ints times 4 bytes
  // is 2^64, and 2^60 vectors times 16 is also 2^64. Both wrap to 0 in 64 bits, so an unchecked
  // product would look like a valid size.
  const Case cases[] = {
      {"AllocBytes(-1)", [](BufferHolder& h) { return h.AllocBytes(-1); }},
      {"AllocShorts(-1)", [](BufferHolder& h) { return h.AllocShorts(-1); }},
      {"AllocInts(-5)", [](BufferHolder& h) { return h.AllocInts(-5); }},
      {"AllocVectors(-1)", [](BufferHolder& h) { return h.AllocVectors(-1); }},
      {"AllocVectors(2^60)", [](BufferHolder& h) { return h.AllocVectors(int64_t{1} << 60); }},
      {"AllocInts(2^62)", [](BufferHolder& h) { return h.AllocInts(int64_t{1} << 62); }},
      {"AllocShorts(INT64_MAX)", [](BufferHolder& h) { return h.AllocShorts(INT64_MAX); }},
      {"AllocBytes(2^50)", [](BufferHolder& h) { return h.AllocBytes(int64_t{1} << 50); }},
  };
  for (const Case& c : cases) {
    BufferHolder empty;
    EXPECT_FALSE(c.alloc(empty)) << c.name;
    EXPECT_EQ(empty.Data(), nullptr) << c.name;
    EXPECT_EQ(empty.SizeBytes(), 0) << c.name;

    // A failure never reports success because an earlier block is still held.
    BufferHolder held;
    // An 8-byte block is held first. A failed call must keep its pointer and size rather than free
    // it.
    ASSERT_TRUE(held.AllocBytes(8));
    void* before = held.Data();
    EXPECT_FALSE(c.alloc(held)) << c.name;
    EXPECT_EQ(held.Data(), before) << c.name;
    EXPECT_EQ(held.SizeBytes(), 8) << c.name;
  }
}

TEST(BufferHolder, EmptyHolderAndMove) {
  { BufferHolder never; } // destroying a holder that never allocated does nothing
  BufferHolder a;
  EXPECT_TRUE(a.Empty());
  ASSERT_TRUE(a.AllocInts(4));
  void* block = a.Data();
  // The move transfers the pointer itself with its 4 * 4 = 16 bytes, and leaves the source Empty
  // with size 0.
  BufferHolder b(std::move(a));
  EXPECT_EQ(b.Data(), block);
  EXPECT_EQ(b.SizeBytes(), 16);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(a.SizeBytes(), 0);
}
