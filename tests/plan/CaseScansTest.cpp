#include <gtest/gtest.h>

#include <vector>

#include "core/CTVolume.h"
#include "core/Parallel.h"
#include "plan/CaseScans.h"

namespace {

constexpr short kAir = -1024;
constexpr short kFaint = 100; // opacity byte 1: visible, not opaque
constexpr short kBone = 1000; // opacity byte 255

// A small volume with a table: kFaint has alpha 1, kBone alpha 255, the
// rest 0.
void MakeVolume(CTVolume& v, int nx, int ny, int nz, float sx = 1, float sy = 1, float sz = 1) {
  ASSERT_TRUE(v.SetDimensions(nx, ny, nz, sx, sy, sz));
  for (int64_t i = 0; i < v.VoxelCount(); ++i) v.m_pVoxels[i] = kAir;
  const int entries = LUT_DEFAULT_HIGH - LUT_DEFAULT_LOW;
  v.m_pLut = std::make_unique<unsigned char[]>(static_cast<size_t>(entries) * 4);
  v.m_pLut[static_cast<size_t>(kFaint - LUT_DEFAULT_LOW) * 4 + 3] = 1;
  v.m_pLut[static_cast<size_t>(kBone - LUT_DEFAULT_LOW) * 4 + 3] = 255;
}

void Set(CTVolume& v, int i, int j, int k, short value) { v.m_pVoxels[(int64_t{k} * v.m_ny + j) * v.m_nx + i] = value; }

} // namespace

// The box takes only fully opaque voxels, maps indices through the model
// space of the volume, and is centred at 0 with nothing opaque.
TEST(CaseScans, OpaqueBoxCentre) {
  CTVolume v;
  MakeVolume(v, 11, 21, 5, 2, 1, 1); // extents 22 x 21 x 5 mm: normalised (1, 21/22, 5/22)
  EXPECT_EQ(ComputeOpaqueBoxCentre(v), Vector3f());
  Set(v, 0, 0, 0, kFaint); // visible but not opaque: ignored
  EXPECT_EQ(ComputeOpaqueBoxCentre(v), Vector3f());
  Set(v, 2, 5, 1, kBone);
  Set(v, 10, 15, 4, kBone);
  const Vector3f c = ComputeOpaqueBoxCentre(v);
  const Vector3f e = v.m_normExtent;
  auto pos = [](int i, int n, float ext) { return static_cast<float>(i) / static_cast<float>(n - 1) * ext - ext / 2; };
  EXPECT_FLOAT_EQ(c.x, (pos(2, 11, e.x) + pos(10, 11, e.x)) / 2);
  EXPECT_FLOAT_EQ(c.y, (pos(5, 21, e.y) + pos(15, 21, e.y)) / 2);
  EXPECT_FLOAT_EQ(c.z, (pos(1, 5, e.z) + pos(4, 5, e.z)) / 2);
}

// Slices 0-2 empty, 3-200 occupied, 201 empty, 202-210 occupied: the line
// covers 3-200 only and ends at 201; entries outside the run stay as they
// were. A run reaching the last slice ends there; no visible slice keeps the
// defaults. The result does not depend on the thread count.
TEST(CaseScans, CentreLineTakesTheFirstOccupiedRun) {
  CTVolume v;
  MakeVolume(v, 8, 6, 212);
  auto fill = [&](int k) {
    Set(v, 2, 1, k, kFaint); // alpha 1 counts as visible
    Set(v, 5, 4, k, kBone);
  };
  for (int k = 3; k <= 200; ++k) fill(k);
  for (int k = 202; k <= 210; ++k) fill(k);
  const Vector3f marker(9, 9, 9);
  for (int threads : {1, 3}) {
    SetParallelThreadCount(threads);
    std::vector<Vector3f> line(212, marker);
    int first = -1, last = -1;
    ComputeCentreLine(v, line.data(), first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 201);
    EXPECT_EQ(line[2], marker);
    EXPECT_EQ(line[201], marker);
    EXPECT_EQ(line[205], marker);
    // Mean x = 3.5 of 0..7, mean y = 2.5 of 0..5.
    EXPECT_FLOAT_EQ(line[3].x, 3.5f / 7 - 0.5f);
    EXPECT_FLOAT_EQ(line[3].y, 2.5f / 5 - 0.5f);
    EXPECT_FLOAT_EQ(line[100].z, 100.0f / 211 - 0.5f);
  }
  SetParallelThreadCount(0);

  CTVolume full;
  MakeVolume(full, 4, 4, 100);
  for (int k = 0; k < 100; ++k) Set(full, 1, 1, k, kBone);
  std::vector<Vector3f> line(100);
  int first = -1, last = -1;
  ComputeCentreLine(full, line.data(), first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 99);

  CTVolume empty;
  MakeVolume(empty, 4, 4, 10);
  std::vector<Vector3f> none(10);
  ComputeCentreLine(empty, none.data(), first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 9);
  for (const Vector3f& p : none) EXPECT_EQ(p, Vector3f());
}
