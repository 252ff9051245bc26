/*
 * Tests marching-cubes surface extraction and the mesh helpers around it. The table test checks
 * published rows of MC_EDGE_TABLE and MC_TRI_TABLE and their consistency with MC_EDGE_CORNERS and
 * MC_CORNER_OFFSET. Extraction tests set a field and grid with SetCubicGrid or FillBall, run
 * MarchingCubes, and check counts, positions, closure, orientation and enclosed volume. The
 * parallel test requires MarchingCubes to equal MarchingCubesCellByCell bit for bit for several
 * thread counts, including runs into lists left by earlier meshes. The rest covers weld buckets in
 * PolygoniseCell, ComputeNormals, AddBox, SmoothWorkingPositions and Clear.
 */
#include "core/SurfaceMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>

#include "MeshChecks.h"
#include "core/MarchingCubesTables.h"
#include "core/Parallel.h"

namespace {

// Uses the working positions m_pos, not the output positions, with the right-hand rule
// (b-a)×(c-a), normalised.
Vector3f FaceNormal(const SurfaceMesh& m, const MeshTriangle& t) {
  const Vector3f& a = m.m_vertices[static_cast<size_t>(t.m_v[0])].m_pos;
  const Vector3f& b = m.m_vertices[static_cast<size_t>(t.m_v[1])].m_pos;
  const Vector3f& c = m.m_vertices[static_cast<size_t>(t.m_v[2])].m_pos;
  Vector3f n = (b - a).Cross(c - a);
  n.Normalize();
  return n;
}

// memcmp compares the stored bytes, so 0.0 and -0.0 count as different. This is stricter than ==,
// as the parallel comparison requires.
bool SameBits(const Vector3f& a, const Vector3f& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Vertices (bit for bit) and triangles of two meshes agree.
::testing::AssertionResult SameMesh(const SurfaceMesh& a, const SurfaceMesh& b) {
  // Counts are checked first, then vertex working positions bitwise, then index triples in order.
  // The first difference found is reported.
  if (a.m_nVertex != b.m_nVertex || a.m_nTriangle != b.m_nTriangle)
    return ::testing::AssertionFailure() << "counts " << a.m_nVertex << "/" << a.m_nTriangle << " vs " << b.m_nVertex
                                         << "/" << b.m_nTriangle;
  for (size_t v = 0; v < a.m_vertices.size(); ++v)
    if (!SameBits(a.m_vertices[v].m_pos, b.m_vertices[v].m_pos))
      return ::testing::AssertionFailure() << "vertex " << v << " differs";
  for (size_t t = 0; t < a.m_triangles.size(); ++t)
    for (int k = 0; k < 3; ++k)
      if (a.m_triangles[t].m_v[k] != b.m_triangles[t].m_v[k])
        return ::testing::AssertionFailure() << "triangle " << t << " differs";
  return ::testing::AssertionSuccess();
}

} // namespace

TEST(MarchingCubesTables, PublishedRowsAndConsistency) {
  // 0x109 sets bits 0, 3 and 8, the edges of row 1's triangle {0, 8, 3}. 0x30a sets bits 1, 3, 8
  // and 9, the edges used in row 3.
  EXPECT_EQ(MC_EDGE_TABLE[1], 0x109);
  EXPECT_EQ(MC_EDGE_TABLE[3], 0x30a);
  EXPECT_EQ(MC_EDGE_TABLE[255], 0);
  const std::vector<std::pair<int, std::vector<int>>> rows = {
      {0, {}},          {1, {0, 8, 3}}, {3, {1, 8, 3, 9, 8, 1}}, {7, {2, 8, 3, 2, 10, 8, 10, 9, 8}},
      {254, {0, 3, 8}}, {255, {}}};
  for (const auto& [cube, expected] : rows) {
    std::vector<int> got;
    // Each row ends with -1.
    for (int t = 0; MC_TRI_TABLE[cube][t] != -1; ++t) got.push_back(MC_TRI_TABLE[cube][t]);
    EXPECT_EQ(got, expected) << "row " << cube;
  }
  // Every row uses exactly the edges of its mask, each triangle has three
  // different edges, and its right-hand normal points to the corners below.
  for (int cube = 0; cube < 256; ++cube) {
    // used collects the bits of the edges the row's triangles use. t advances by three per
    // triangle and ends at the row's entry count.
    int used = 0, t = 0;
    for (; MC_TRI_TABLE[cube][t] != -1; t += 3) {
      Vector3f p[3];
      float towardsBelow = 0;
      for (int k = 0; k < 3; ++k) {
        const int e = MC_TRI_TABLE[cube][t + k];
        used |= 1 << e;
        const int* a = MC_CORNER_OFFSET[MC_EDGE_CORNERS[e][0]];
        const int* b = MC_CORNER_OFFSET[MC_EDGE_CORNERS[e][1]];
        // Each edge point is taken at the midpoint of its two corners. That is enough to check
        // orientation without a field.
        p[k] = Vector3f((a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f);
      }
      EXPECT_TRUE(MC_TRI_TABLE[cube][t] != MC_TRI_TABLE[cube][t + 1] &&
                  MC_TRI_TABLE[cube][t + 1] != MC_TRI_TABLE[cube][t + 2] &&
                  MC_TRI_TABLE[cube][t] != MC_TRI_TABLE[cube][t + 2]);
      // (p1-p0)×(p2-p1) points the same way as (p1-p0)×(p2-p0), so this is the triangle's
      // right-hand normal.
      const Vector3f n = (p[1] - p[0]).Cross(p[2] - p[1]);
      for (int k = 0; k < 3; ++k) {
        const int e = MC_TRI_TABLE[cube][t + k];
        const int a = MC_EDGE_CORNERS[e][0], b = MC_EDGE_CORNERS[e][1];
        // lo is the edge corner whose bit is set in the row index, the corner below the level. d
        // points from the other corner towards it, and a positive sum means the normal faces the
        // lower side.
        const int lo = (cube >> a) & 1 ? a : b, hi = lo == a ? b : a;
        const Vector3f d(float(MC_CORNER_OFFSET[lo][0] - MC_CORNER_OFFSET[hi][0]),
                         float(MC_CORNER_OFFSET[lo][1] - MC_CORNER_OFFSET[hi][1]),
                         float(MC_CORNER_OFFSET[lo][2] - MC_CORNER_OFFSET[hi][2]));
        towardsBelow += n.Dot(d);
      }
      EXPECT_GT(towardsBelow, 0.0f) << "row " << cube << " triangle " << t / 3;
    }
    // At most five triangles, 15 entries, fit before the terminating -1.
    EXPECT_LE(t, 15);
    EXPECT_EQ(used, MC_EDGE_TABLE[cube]) << "row " << cube;
  }
}

TEST(MarchingCubes, SingleVoxelGivesTheKnownOctahedron) {
  SurfaceMesh m;
  SetCubicGrid(m, 1, 500.0f);
  // The one sample, 1000, is above the level 500, and the samples beyond the border read 0. Every
  // edge around it is crossed exactly halfway.
  m.m_pField[0] = 1000;
  m.MarchingCubes();
  // Cells from (-1,-1,-1) in z, y, x order; edge points halfway between the
  // voxel's grid point (-0.5,-0.5,-0.5) and its six neighbours.
  const std::vector<Vector3f> vertices = {{-0.5f, -0.5f, -1.0f}, {-0.5f, -1.0f, -0.5f}, {-1.0f, -0.5f, -0.5f},
                                          {0.0f, -0.5f, -0.5f},  {-0.5f, 0.0f, -0.5f},  {-0.5f, -0.5f, 0.0f}};
  const std::vector<std::array<int, 3>> triangles = {{0, 1, 2}, {1, 0, 3}, {0, 2, 4}, {3, 0, 4},
                                                     {1, 5, 2}, {1, 3, 5}, {2, 5, 4}, {3, 4, 5}};
  ASSERT_EQ(m.m_nVertex, 6);
  ASSERT_EQ(m.m_nTriangle, 8);
  for (size_t v = 0; v < vertices.size(); ++v) EXPECT_EQ(m.m_vertices[v].m_pos, vertices[v]) << v;
  for (size_t t = 0; t < triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.m_triangles[t].m_v[k], triangles[t][static_cast<size_t>(k)]) << t;
  EXPECT_TRUE(ClosedAndOriented(m));
  // The six edge points are 0.5 from the centre, so the octahedron's volume is 4/3 × 0.5³ = 1/6.
  EXPECT_NEAR(EnclosedVolume(m), 1.0 / 6.0, 1e-6); // octahedron of radius 0.5
}

TEST(MarchingCubes, BlockOfEightVoxelsIsClosedWithExactVolume) {
  SurfaceMesh m;
  SetCubicGrid(m, 4, 500.0f);
  for (int z = 1; z <= 2; ++z)
    for (int y = 1; y <= 2; ++y)
      for (int x = 1; x <= 2; ++x) m.m_pField[static_cast<size_t>((z * 4 + y) * 4 + x)] = 1000;
  m.MarchingCubes();
  // Each of the block's six faces has four samples, each with one crossed edge leading outward,
  // which gives 24 vertices.
  EXPECT_EQ(m.m_nVertex, 24);
  EXPECT_EQ(m.m_nTriangle, 44);
  EXPECT_TRUE(ClosedAndOriented(m));
  // A 2-voxel box grown by half a voxel, minus chamfered edges and corners:
  // 17/3 voxels of (1/4)^3.
  EXPECT_NEAR(EnclosedVolume(m), 17.0 / 3.0 / 64.0, 1e-7);
  // Normals point from high to low values: out of the block, whose centre
  // lies between the grid points of voxels 1 and 2 (-0.25 and 0).
  const Vector3f centre(-0.125f, -0.125f, -0.125f);
  for (const MeshTriangle& t : m.m_triangles) {
    const Vector3f c =
        (m.m_vertices[static_cast<size_t>(t.m_v[0])].m_pos + m.m_vertices[static_cast<size_t>(t.m_v[1])].m_pos +
         m.m_vertices[static_cast<size_t>(t.m_v[2])].m_pos) /
        3.0f;
    EXPECT_GT(FaceNormal(m, t).Dot(c - centre), 0.0f);
  }
}

TEST(MarchingCubes, SphereIsClosedOutwardAndHasItsVolume) {
  SurfaceMesh m;
  const int n = 32;
  const double r = 12.0;
  FillBall(m, n, r);
  m.MarchingCubes();
  EXPECT_TRUE(ClosedAndOriented(m));
  // Every extracted triangle must face away from the ball's centre.
  const double ru = (r - 0.001) / n; // level 0.5 of 500 per voxel, in model units
  EXPECT_NEAR(EnclosedVolume(m) / (4.0 / 3.0 * M_PI * ru * ru * ru), 1.0, 0.01);
  // The grid's centre in model coordinates: for n = 32, 15.5 / 32 - 0.5 = -0.015625 on each axis.
  const float c = (n - 1) / 2.0f / n - 0.5f;
  for (const MeshTriangle& t : m.m_triangles)
    EXPECT_GT(FaceNormal(m, t).Dot(m.m_vertices[static_cast<size_t>(t.m_v[0])].m_pos - Vector3f(c, c, c)), 0.0f);
}

TEST(MarchingCubes, EmptyAndFullFields) {
  SurfaceMesh m;
  // An all-zero field never reaches the level 0.5, so nothing is extracted.
  SetCubicGrid(m, 3, 0.5f);
  m.MarchingCubes();
  EXPECT_EQ(m.m_nVertex, 0);
  EXPECT_EQ(m.m_nTriangle, 0);
  // Above the level everywhere: one closed box between the last samples and
  // the grid points beyond the border, which read 0.
  std::fill(m.m_pField.begin(), m.m_pField.end(), int16_t{100});
  m.MarchingCubes();
  EXPECT_TRUE(ClosedAndOriented(m));
  for (const MeshVertex& v : m.m_vertices)
    for (float c : {v.m_pos.x, v.m_pos.y, v.m_pos.z}) EXPECT_TRUE(c >= -0.5f - 1.0f / 3 && c <= 2.0f / 3 + 1e-6f);
  EXPECT_GT(EnclosedVolume(m), 1.0);
}

TEST(MarchingCubes, InvalidParametersGiveAnEmptyMesh) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // A resolution of zero, negative, NaN, infinite or this large must stop the extraction before
  // any cell is walked.
  for (float bad : {0.0f, -4.0f, nan, inf, 16777216.0f}) {
    SurfaceMesh m;
    SetCubicGrid(m, 4, 0.5f);
    std::fill(m.m_pField.begin(), m.m_pField.end(), int16_t{100});
    m.m_resolution[1] = bad;
    m.MarchingCubes();
    EXPECT_EQ(m.m_nVertex, 0) << bad;
    EXPECT_EQ(m.m_nTriangle, 0) << bad;
  }
  SurfaceMesh m;
  SetCubicGrid(m, 4, 0.5f);
  m.m_pField.resize(63); // one value short of 4^3: nothing is read past it
  m.MarchingCubes();
  EXPECT_EQ(m.m_nTriangle, 0);
  SetCubicGrid(m, 4, 0.5f);
  // A NaN scale gives an empty mesh in the same way.
  m.m_scale.y = nan;
  m.MarchingCubes();
  EXPECT_EQ(m.m_nTriangle, 0);
}

TEST(MarchingCubes, EveryRunStartsFromAnEmptyWeldMap) {
  SurfaceMesh fresh;
  FillBall(fresh, 12, 4.0);
  fresh.MarchingCubes();
  SurfaceMesh m;
  FillBall(m, 12, 4.0);
  // Leftovers of single-cell steps and of an earlier extraction must not be
  // welded into the next one.
  GridCell cell;
  // A stray cell with every corner on one existing vertex position leaves an entry in the weld
  // map. The next extraction, and the one after it, must match a fresh mesh.
  for (int c = 0; c < 8; ++c) cell.p[c] = fresh.m_vertices[0].m_pos;
  cell.val[0] = 100;
  m.PolygoniseCell(cell);
  m.MarchingCubes();
  EXPECT_TRUE(SameMesh(m, fresh));
  m.MarchingCubes();
  EXPECT_TRUE(SameMesh(m, fresh));
}

// The parallel extraction gives the cell-by-cell result bit for bit, for any
// thread count: fields with many near-corner welds (opacity-like 0 / 32767),
// fractional resolutions that resample the field, negative values and levels.
TEST(MarchingCubes, ParallelExtractionEqualsCellByCellWalk) {
  struct Case {
    int nx, ny, nz;
    float rx, ry, rz;
    Vector3f scale;
    float iso;
    int kind; // 0 binary opacity, 1 random values, 2 ball
  };
  const std::vector<Case> cases = {
      {14, 11, 9, 14, 11, 9, {0.8f, 1.0f, 0.6f}, 0.5f, 0},
      {9, 13, 12, 9, 13, 12, {1.0f, 0.7f, 0.9f}, 0.5f, 0},
      {10, 10, 10, 13.7f, 9.2f, 11.5f, {1.0f, 1.0f, 1.0f}, 0.5f, 0},
      {12, 8, 10, 12, 8, 10, {0.5f, 0.5f, 1.0f}, 3.0f, 1},
      {7, 9, 8, 17.3f, 6.5f, 8.0f, {1.0f, 0.9f, 0.8f}, -2.5f, 1},
      {20, 20, 20, 26.0f, 26.0f, 26.0f, {1.0f, 1.0f, 1.0f}, 0.5f, 2},
      {36, 30, 44, 36, 30, 44, {0.9f, 0.8f, -1.0f}, 0.5f, 0},
  };
  std::mt19937 rng(7);
  // Extracts into lists that hold the previous case's surface with every
  // member set, as a mesh that was smoothed and exported has them.
  SurfaceMesh kept;
  // Fills every derived member of the previous surface with values an extraction never produces,
  // then extracts m's grid into those same lists. It returns false if any vertex or triangle keeps
  // such a value, so reused storage must be reset member by member.
  auto extractIntoKeptLists = [&](const SurfaceMesh& m) {
    for (MeshVertex& v : kept.m_vertices) {
      v.m_bFlags[1] = true;
      v.m_neighbours = {1, 2};
      v.m_orgPos = v.m_normal = Vector3f(1, 2, 3);
      v.m_area = 4;
    }
    for (MeshTriangle& t : kept.m_triangles) t.m_area = t.m_edgeLength[2] = 5;
    kept.m_pField = m.m_pField;
    kept.m_nx = m.m_nx;
    kept.m_ny = m.m_ny;
    kept.m_nz = m.m_nz;
    std::copy(std::begin(m.m_resolution), std::end(m.m_resolution), std::begin(kept.m_resolution));
    kept.m_scale = m.m_scale;
    kept.m_isoLevel = m.m_isoLevel;
    kept.MarchingCubes();
    const Vector3f zero;
    for (const MeshVertex& v : kept.m_vertices)
      if (v.m_bFlags[1] || !v.m_neighbours.empty() || !SameBits(v.m_orgPos, zero) || !SameBits(v.m_normal, zero) ||
          v.m_area != 0)
        return false;
    for (const MeshTriangle& t : kept.m_triangles)
      if (t.m_area != 0 || t.m_edgeLength[2] != 0) return false;
    return true;
  };
  // The second pass runs the cases backwards, so that each extraction reuses
  // work memory and lists left by one of another size and thread count.
  for (size_t run = 0; run < 2 * cases.size(); ++run) {
    // Runs 0-6 go forward through the cases and runs 7-13 go back from 6 to 0.
    const size_t ci = run < cases.size() ? run : 2 * cases.size() - 1 - run;
    const Case& c = cases[ci];
    SurfaceMesh m;
    m.m_nx = c.nx;
    m.m_ny = c.ny;
    m.m_nz = c.nz;
    m.m_resolution[0] = c.rx;
    m.m_resolution[1] = c.ry;
    m.m_resolution[2] = c.rz;
    m.m_scale = c.scale;
    m.m_isoLevel = c.iso;
    if (c.kind == 2) {
      // FillBall sets its own resolution from the sample count. The case's resolution is put back
      // afterwards, so the 20-sample ball is resampled at 26.
      FillBall(m, c.nx, 7.3);
      m.m_resolution[0] = c.rx;
      m.m_resolution[1] = c.ry;
      m.m_resolution[2] = c.rz;
    } else {
      m.m_pField.resize(static_cast<size_t>(c.nx) * c.ny * c.nz);
      for (int16_t& v : m.m_pField)
        v = c.kind == 0 ? (rng() % 4 == 0 ? int16_t{32767} : int16_t{0}) : static_cast<int16_t>(int(rng() % 21) - 10);
    }
    SurfaceMesh reference = m;
    reference.MarchingCubesCellByCell();
    // A reference with no triangles would make the equality prove nothing.
    ASSERT_GT(reference.m_nTriangle, 0) << ci;
    for (int threads : {1, 2, 3, 8}) {
      // The thread count is a global setting, reset to 0 after each case so that later tests start
      // from the default.
      SetParallelThreadCount(threads);
      SurfaceMesh fast = m;
      fast.MarchingCubes();
      EXPECT_TRUE(SameMesh(fast, reference)) << "case " << ci << ", " << threads << " threads";
      EXPECT_TRUE(extractIntoKeptLists(m)) << "case " << ci << ", " << threads << " threads";
      EXPECT_TRUE(SameMesh(kept, reference)) << "case " << ci << ", " << threads << " threads, kept lists";
    }
    SetParallelThreadCount(0);
  }
}

TEST(PolygoniseCell, WeldingDropsCollapsedTrianglesAndKeepsBucketsApart) {
  // Corner 0 exactly at the level, all others below: the three edge points of
  // row 254 all lie at corner 0 and weld into one vertex; the triangle goes.
  SurfaceMesh m;
  // Unit resolution and scale with level 0.5; the corners are placed at the unit cube offsets.
  m.m_resolution[0] = m.m_resolution[1] = m.m_resolution[2] = 1.0f;
  m.m_scale = Vector3f(1, 1, 1);
  m.m_isoLevel = 0.5f;
  GridCell cell;
  for (int c = 0; c < 8; ++c)
    cell.p[c] = Vector3f(float(MC_CORNER_OFFSET[c][0]), float(MC_CORNER_OFFSET[c][1]), float(MC_CORNER_OFFSET[c][2]));
  cell.val[0] = 0.5f;
  m.PolygoniseCell(cell);
  EXPECT_EQ(m.m_nVertex, 1);
  EXPECT_EQ(m.m_nTriangle, 0);

  // Row 1 (corner 0 below): points on edges 0 (x), 8 (z) and 3 (y). Edges 0
  // and 8 give points 2e-5 apart, well inside the tolerance 0.001: they weld
  // when they share the bucket trunc(x*1000), and stay apart when x straddles
  // 0.001.
  for (float x0 : {0.0005f, 0.00099f}) {
    SurfaceMesh w;
    w.m_resolution[0] = w.m_resolution[1] = w.m_resolution[2] = 1.0f;
    w.m_scale = Vector3f(1, 1, 1);
    w.m_isoLevel = 0.5f;
    GridCell g;
    for (int c = 0; c < 8; ++c)
      g.p[c] = Vector3f(x0 + 0.00004f * float(MC_CORNER_OFFSET[c][0]), float(MC_CORNER_OFFSET[c][1]),
                        0.00002f * float(MC_CORNER_OFFSET[c][2]));
    for (int c = 1; c < 8; ++c) g.val[c] = 1.0f;
    g.val[0] = 0.0f;
    w.PolygoniseCell(g);
    // Edge 0's point has x ≈ x0 + 0.00002. For x0 = 0.0005 both points fall in bucket trunc(0.5) =
    // trunc(0.52) = 0 and weld, dropping the triangle. For x0 = 0.00099 the buckets are
    // trunc(0.99) = 0 and trunc(1.01) = 1, so three vertices and one triangle stay.
    const bool sameBucket = std::trunc(x0 * 1000.0f) == std::trunc((x0 + 0.00002f) * 1000.0f);
    EXPECT_EQ(w.m_nVertex, sameBucket ? 2 : 3) << x0;
    EXPECT_EQ(w.m_nTriangle, sameBucket ? 0 : 1) << x0;
  }
}

TEST(SurfaceMesh, ComputeNormalsOfSingleAndDegenerateTriangles) {
  SurfaceMesh m;
  for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0), Vector3f(5, 5, 5),
                            Vector3f(6, 6, 6), Vector3f(7, 7, 7), Vector3f(9, 9, 9)}) {
    MeshVertex v;
    v.m_pos = p;
    m.m_vertices.push_back(v);
  }
  m.m_nVertex = 7;
  MeshTriangle t;
  t.m_v[0] = 0, t.m_v[1] = 1, t.m_v[2] = 2;
  m.m_triangles.push_back(t);
  t.m_v[0] = 3, t.m_v[1] = 4, t.m_v[2] = 5; // collinear
  m.m_triangles.push_back(t);
  m.m_nTriangle = 2;
  // For triangle 0, m_edge[k] is the next corner minus corner k: (2,0,0), (-2,3,0) and (0,-3,0),
  // with the middle length √13. The collinear triangle gets a zero normal, and its vertices and
  // the unused vertex 6 keep zero vertex normals.
  m.ComputeNormals();
  const MeshTriangle& a = m.m_triangles[0];
  EXPECT_EQ(a.m_normal, Vector3f(0, 0, 1));
  EXPECT_EQ(a.m_edge[0], Vector3f(2, 0, 0));
  EXPECT_EQ(a.m_edge[1], Vector3f(-2, 3, 0));
  EXPECT_EQ(a.m_edge[2], Vector3f(0, -3, 0));
  EXPECT_FLOAT_EQ(a.m_edgeLength[1], std::sqrt(13.0f));
  for (int v = 0; v < 3; ++v) EXPECT_EQ(m.m_vertices[static_cast<size_t>(v)].m_normal, Vector3f(0, 0, 1));
  EXPECT_EQ(m.m_triangles[1].m_normal, Vector3f());
  for (int v = 3; v < 7; ++v) EXPECT_EQ(m.m_vertices[static_cast<size_t>(v)].m_normal, Vector3f()) << v;
}

TEST(SurfaceMesh, AddBoxAppendsAnOutwardClosedBox) {
  SurfaceMesh m;
  const std::array<Vector3f, 8> cube = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0),
                                        Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 1, 1)};
  m.AddBox(cube);
  ASSERT_EQ(m.m_nVertex, 8);
  ASSERT_EQ(m.m_nTriangle, 12);
  EXPECT_TRUE(ClosedAndOriented(m));
  std::map<std::array<int, 3>, int> directions;
  // The box normals are unit axis vectors, so the int casts give exact directions. Each face must
  // have two triangles.
  for (const MeshTriangle& t : m.m_triangles) ++directions[{int(t.m_normal.x), int(t.m_normal.y), int(t.m_normal.z)}];
  const std::map<std::array<int, 3>, int> expected = {{{-1, 0, 0}, 2}, {{1, 0, 0}, 2},  {{0, -1, 0}, 2},
                                                      {{0, 1, 0}, 2},  {{0, 0, -1}, 2}, {{0, 0, 1}, 2}};
  EXPECT_EQ(directions, expected);
  for (size_t v = 0; v < 8; ++v) {
    EXPECT_EQ(m.m_vertices[v].m_orgPos, cube[v]);
    EXPECT_EQ(m.m_vertices[v].m_pos, cube[v]);
  }

  // The second box repeats the same triangle pattern with indices shifted by the 8 vertices
  // already present. Two unit cubes enclose volume 2.
  const GrowableArray<MeshTriangle> first = m.m_triangles;
  std::array<Vector3f, 8> moved = cube;
  for (Vector3f& c : moved) c += Vector3f(3, 0, 0);
  m.AddBox(moved);
  ASSERT_EQ(m.m_nVertex, 16);
  ASSERT_EQ(m.m_nTriangle, 24);
  for (size_t t = 0; t < 12; ++t)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(m.m_triangles[t].m_v[k], first[t].m_v[k]);
      EXPECT_EQ(m.m_triangles[t + 12].m_v[k], first[t].m_v[k] + 8);
    }
  EXPECT_NEAR(EnclosedVolume(m), 2.0, 1e-6);
}

TEST(SurfaceMesh, SmoothingAveragesNeighboursFromThePreviousPass) {
  SurfaceMesh m;
  const std::array<Vector3f, 8> cube = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0),
                                        Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 1, 1)};
  m.AddBox(cube);
  MeshVertex lonely;
  lonely.m_pos = Vector3f(9, 9, 9);
  // Vertex 8 belongs to no triangle, so smoothing must leave it where it is.
  m.m_vertices.push_back(lonely);
  m.m_nVertex = 9;
  // Expected first pass, computed from the triangle list directly.
  std::vector<Vector3f> sum(9);
  std::vector<int> count(9, 0);
  // A neighbour is counted once for each triangle it shares with the vertex, so a neighbour across
  // a shared edge counts twice.
  for (const MeshTriangle& t : m.m_triangles)
    for (int k = 0; k < 3; ++k) {
      sum[static_cast<size_t>(t.m_v[k])] += m.m_vertices[static_cast<size_t>(t.m_v[(k + 1) % 3])].m_pos;
      sum[static_cast<size_t>(t.m_v[k])] += m.m_vertices[static_cast<size_t>(t.m_v[(k + 2) % 3])].m_pos;
      count[static_cast<size_t>(t.m_v[k])] += 2;
    }
  m.SmoothWorkingPositions(1);
  for (size_t v = 0; v < 8; ++v) EXPECT_EQ(m.m_vertices[v].m_pos, sum[v] / float(count[v])) << v;
  EXPECT_EQ(m.m_vertices[8].m_pos, Vector3f(9, 9, 9));
  // The box shrinks symmetrically about its centre and keeps its orientation.
  m.SmoothWorkingPositions(2);
  m.m_triangles.resize(12);
  m.m_nTriangle = 12;
  Vector3f centre;
  for (size_t v = 0; v < 8; ++v) centre += m.m_vertices[v].m_pos;
  // Averaging is symmetric about the box's centre, so the mean x stays 0.5.
  EXPECT_NEAR(centre.x / 8, 0.5f, 1e-6f);
  EXPECT_GT(EnclosedVolume(m), 0.0);
  EXPECT_LT(EnclosedVolume(m), 1.0);
  // Output positions are left alone.
  EXPECT_EQ(m.m_vertices[6].m_orgPos, Vector3f(1, 1, 1));
}

TEST(SurfaceMesh, ClearKeepsTheGridSettings) {
  SurfaceMesh m;
  FillBall(m, 8, 3.0);
  m.MarchingCubes();
  ASSERT_GT(m.m_nTriangle, 0);
  // Clear must empty the lists, the field and the weld map, while the grid size, resolution and
  // level set by FillBall(m, 8, …) stay.
  m.Clear();
  EXPECT_EQ(m.m_nVertex, 0);
  EXPECT_EQ(m.m_nTriangle, 0);
  EXPECT_TRUE(m.m_vertices.empty() && m.m_triangles.empty() && m.m_pField.empty() && m.m_weldMap.empty());
  EXPECT_EQ(m.m_nx, 8);
  EXPECT_EQ(m.m_resolution[2], 8.0f);
  EXPECT_EQ(m.m_isoLevel, 0.5f);
}
