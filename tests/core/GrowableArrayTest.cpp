#include "core/GrowableArray.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MeshVertex.h"

namespace {

// Copies of it throw once the budget is spent, so that a failed copy can be
// checked to leave the array as it was.
struct Fragile {
  static inline int copiesLeft = 1 << 30;
  std::string text;
  Fragile(std::string s = {}) : text(std::move(s)) {}
  Fragile(const Fragile& o) : text(o.text) {
    if (copiesLeft-- <= 0) throw std::runtime_error("copy refused");
  }
  Fragile(Fragile&&) noexcept = default;
  Fragile& operator=(const Fragile&) = default;
};

} // namespace

TEST(GrowableArray, GrowsLikeAVectorAndKeepsOwnedMembers) {
  GrowableArray<MeshVertex> a;
  for (int i = 0; i < 1000; ++i) {
    MeshVertex v;
    v.m_neighbours = {i, i + 1};
    v.m_pos = Vector3f(float(i), 0, 0);
    a.push_back(v);
  }
  ASSERT_EQ(a.size(), 1000u);
  EXPECT_GE(a.capacity(), 1000u);
  EXPECT_LT(a.capacity(), 2048u);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(a[size_t(i)].m_neighbours, (std::vector<int>{i, i + 1}));
    EXPECT_EQ(a[size_t(i)].m_pos.x, float(i));
  }

  GrowableArray<MeshVertex> copy = a;
  a.resize(10);
  EXPECT_EQ(copy.size(), 1000u);
  EXPECT_EQ(copy[999].m_neighbours, (std::vector<int>{999, 1000}));
  GrowableArray<MeshVertex> moved = std::move(copy);
  EXPECT_EQ(moved.size(), 1000u);
  EXPECT_TRUE(copy.empty());

  // New elements are value-initialised; clear keeps the storage.
  a.resize(20);
  EXPECT_TRUE(a[15].m_neighbours.empty());
  EXPECT_EQ(a[15].m_pos.x, 0.0f);
  const size_t capacity = a.capacity();
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.capacity(), capacity);
}

// An element of the array appended to itself while the storage moves.
TEST(GrowableArray, AppendingItsOwnElementsWhileGrowing) {
  GrowableArray<std::string> a;
  a.push_back(std::string(40, 'a'));
  for (int i = 0; i < 6; ++i) {
    while (a.size() < a.capacity()) a.push_back(std::string(40, 'a'));
    a.push_back(a[a.size() - 1]); // moves the storage
  }
  for (const std::string& s : a) EXPECT_EQ(s, std::string(40, 'a'));
  const size_t n = a.size();
  a.Append(a.begin(), a.end());
  ASSERT_EQ(a.size(), 2 * n);
  for (const std::string& s : a) EXPECT_EQ(s, std::string(40, 'a'));
}

TEST(GrowableArray, FailedCopyLeavesTheArrayAsItWas) {
  GrowableArray<Fragile> a;
  a.push_back(Fragile("x"));
  a.push_back(Fragile("y"));
  const std::vector<Fragile> more = {Fragile("1"), Fragile("2"), Fragile("3")};
  for (bool grows : {true, false}) {
    if (!grows) a.reserve(16);
    Fragile::copiesLeft = 1;
    EXPECT_THROW(a.Append(more.begin(), more.end()), std::runtime_error);
    Fragile::copiesLeft = 1 << 30;
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].text, "x");
    EXPECT_EQ(a[1].text, "y");
  }
}

// Elements past the size are constructed in place (as the threads of an
// extraction do), then adopted; the earlier ones stay as they are.
TEST(GrowableArray, AdoptsElementsConstructedInPlace) {
  GrowableArray<MeshVertex> a;
  a.resize(3);
  a[1].m_neighbours = {7};
  MeshVertex* data = a.ReserveForConstruction(10);
  ASSERT_GE(a.capacity(), 10u);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1].m_neighbours, std::vector<int>{7});
  for (size_t i = 3; i < 8; ++i) {
    MeshVertex* v = ::new (static_cast<void*>(data + i)) MeshVertex();
    v->m_area = float(i);
  }
  a.AdoptConstructed(8);
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(a[7].m_area, 7.0f);
  // Storage large enough stays where it is.
  EXPECT_EQ(a.ReserveForConstruction(9), data);
  // Adopting less than the size changes nothing.
  a.AdoptConstructed(2);
  EXPECT_EQ(a.size(), 8u);
}
