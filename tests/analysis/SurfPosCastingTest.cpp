// Ray casts on a 256^3 field of extent 1 whose march is exact in float: the
// march starts at dyadic positions and steps by 1/512, so every sample
// position and voxel index below is worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "analysis/SurfPosCasting.h"
#include "core/Parallel.h"

namespace {

constexpr int N = 256;
constexpr short kAir = 0;
constexpr short kBone = 1000;

class Field : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_voxels.reset(new short[size_t{N} * N * N]);
    s_lut.assign(4 * SURFPOS_LUT_ENTRIES, 0);
    s_lut[4 * (kBone + 1024) + 3] = 255;
  }
  static void TearDownTestSuite() { s_voxels.reset(); }
  void SetUp() override { std::fill_n(s_voxels.get(), size_t{N} * N * N, kAir); }

  // Every voxel whose x index is x becomes bone.
  static void BonePlaneX(int x) {
    for (int k = 0; k < N; ++k)
      for (int j = 0; j < N; ++j) s_voxels[(static_cast<size_t>(k) * N + j) * N + x] = kBone;
  }
  static projectionParam Param(float boxScale) {
    projectionParam p{};
    p.resolution = 256;
    p.boxScale = boxScale;
    p.dim[0] = p.dim[1] = p.dim[2] = N;
    p.extent[0] = p.extent[1] = p.extent[2] = 1.0f;
    p.mandibleMaxExtent = p.fibulaMaxExtent = 100.0f;
    return p;
  }
  // One ray through GetSurfPosFace3.
  static cuVector3f Cast(cuVector3f origin, cuVector3f dir, float boxScale = 1.0f, const Matrix4x4* m = nullptr) {
    const Matrix4x4 identity;
    cuVector3f out{7, 7, 7, 7};
    GetSurfPosFace3(s_voxels.get(), s_lut.data(), &origin, &dir, cuVector3f{0, 0, 0, 0}, 1, 1, Param(boxScale), &out,
                    m ? 0 : 1, (m ? *m : identity).m_val);
    return out;
  }
  static int Index(int x, int y, int z) { return (z * N + y) * N + x; }

  static inline std::unique_ptr<short[]> s_voxels;
  static inline std::vector<unsigned char> s_lut;
};

void ExpectCell(const cuVector3f& c, float x, float y, float z, int w) {
  EXPECT_EQ(c.x, x);
  EXPECT_EQ(c.y, y);
  EXPECT_EQ(c.z, z);
  EXPECT_EQ(c.w, w);
}

} // namespace

// The ray enters at x = 0.5 and samples x = 0.5 - k/512; voxel index
// trunc((x + 0.5) * 255). Bone from x index 100 down is first sampled at
// k = 310 (sum exactly 1, no hit); k = 311 (x = -0.107421875, still voxel
// 100) brings the sum to 2: the hit.
TEST_F(Field, HitIsTheSecondOpaqueSample) {
  for (int x = 0; x <= 100; ++x) BonePlaneX(x);
  ExpectCell(Cast({0.75f, 0, 0, 0}, {1, 0, 0, 0}), -0.107421875f, 0, 0, Index(100, 127, 127));
  // Miss and transformed miss: a ray through air only.
  std::fill_n(s_voxels.get(), size_t{N} * N * N, kAir);
  ExpectCell(Cast({0.75f, 0, 0, 0}, {1, 0, 0, 0}), 100, 100, 100, -1);
  Matrix4x4 shift;
  shift.m_val[3] = 1.0f;
  shift.m_val[7] = 2.0f;
  shift.m_val[11] = 3.0f;
  ExpectCell(Cast({0.75f, 0, 0, 0}, {1, 0, 0, 0}, 1.0f, &shift), 101, 102, 103, -1);
}

// With the box scaled to a quarter the voxels are thinner than a step:
// samples k = 76, 77, 78 read x indices 103, 101, 99. One opaque voxel adds
// exactly 1: no hit, the ray leaves the box as a miss. A second one makes
// the hit.
TEST_F(Field, SumOfExactlyOneIsNoHit) {
  BonePlaneX(101);
  ExpectCell(Cast({0.75f, 0, 0, 0}, {1, 0, 0, 0}, 0.25f), 100, 100, 100, -1);
  BonePlaneX(99);
  ExpectCell(Cast({0.75f, 0, 0, 0}, {1, 0, 0, 0}, 0.25f), 0.125f - 78.0f / 512.0f, 0, 0, Index(99, 127, 127));
}

// Directions and origins that give no ray are misses; values outside the
// table and samples past a face stay inside the arrays.
TEST_F(Field, DegenerateRaysAreMisses) {
  for (int x = 0; x <= 100; ++x) BonePlaneX(x);
  const float nan = std::nanf("");
  ExpectCell(Cast({0.75f, 0, 0, 0}, {0, 0, 0, 0}), 100, 100, 100, -1);
  ExpectCell(Cast({0.75f, 0, 0, 0}, {nan, 0, 0, 0}), 100, 100, 100, -1);
  ExpectCell(Cast({0.75f, INFINITY, 0, 0}, {1, 0, 0, 0}), 100, 100, 100, -1);
  s_voxels[Index(200, 127, 127)] = 32767; // far beyond the table: its last entry (transparent)
  s_voxels[Index(201, 127, 127)] = -32768;
  ExpectCell(Cast({0.75f, 0, 0, 0}, {1, 0, 0, 0}), -0.107421875f, 0, 0, Index(100, 127, 127));
}

// A face grid: row 0 runs from c0 to c1, the last row from c2 to c3; grids
// one wide or one high take the first column's and row's parameters. The
// output is the same for 1 and 8 threads, and a failed cast leaves misses.
TEST_F(Field, FaceGridsAreCompleteAndThreadIndependent) {
  for (int x = 0; x <= 100; ++x) BonePlaneX(x);
  for (int z = 0; z < N; ++z)
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x)
        if ((x - 128) * (x - 128) + (y - 100) * (y - 100) + (z - 140) * (z - 140) < 60 * 60)
          s_voxels[Index(x, y, z)] = kBone;
  const cuVector3f corners[4] = {
      {0.6f, -0.4f, 0.3f, 0}, {0.6f, 0.4f, 0.3f, 0}, {0.6f, -0.4f, -0.3f, 0}, {0.6f, 0.4f, -0.3f, 0}};
  const Matrix4x4 identity;
  const int W = 300, H = 41;
  std::vector<cuVector3f> one(W * H), eight(W * H);
  SetParallelThreadCount(1);
  ASSERT_TRUE(GetSurfPosFace2(s_voxels.get(), s_lut.data(), corners, {1, 0.1f, 0, 0}, {1, -0.1f, 0.05f, 0}, W, H,
                              Param(1.0f), one.data(), 1, identity.m_val));
  SetParallelThreadCount(8);
  ASSERT_TRUE(GetSurfPosFace2(s_voxels.get(), s_lut.data(), corners, {1, 0.1f, 0, 0}, {1, -0.1f, 0.05f, 0}, W, H,
                              Param(1.0f), eight.data(), 1, identity.m_val));
  SetParallelThreadCount(0);
  EXPECT_EQ(std::memcmp(one.data(), eight.data(), one.size() * sizeof(cuVector3f)), 0);
  int hits = 0;
  for (const cuVector3f& c : one) {
    ASSERT_FALSE(std::isnan(c.x));
    hits += c.w >= 0;
  }
  EXPECT_EQ(hits, W * H) << "every ray meets the bone below x index 100";
  // Rays along -x keep the y and z of their origins: the corners of a 2 x 2
  // grid, and the first corner for a 1 x 1 grid.
  cuVector3f quad[4];
  ASSERT_TRUE(GetSurfPosFace2(s_voxels.get(), s_lut.data(), corners, {1, 0, 0, 0}, {1, 0, 0, 0}, 2, 2, Param(1.0f),
                              quad, 1, identity.m_val));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(quad[k].y, corners[k].y) << k;
    EXPECT_EQ(quad[k].z, corners[k].z) << k;
  }
  ASSERT_TRUE(GetSurfPosFace2(s_voxels.get(), s_lut.data(), corners, {1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, Param(1.0f),
                              quad, 1, identity.m_val));
  EXPECT_EQ(quad[0].y, corners[0].y);
  EXPECT_EQ(quad[0].z, corners[0].z);

  std::vector<cuVector3f> stale(4, cuVector3f{0, 0, 0, 0});
  EXPECT_FALSE(GetSurfPosFace2(nullptr, s_lut.data(), corners, {1, 0, 0, 0}, {1, 0, 0, 0}, 2, 2, Param(1.0f),
                               stale.data(), 1, identity.m_val));
  for (const cuVector3f& c : stale) EXPECT_EQ(c.w, -1);
}
