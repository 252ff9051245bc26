// Geometry of the slicer: plane counts, polygon shapes, cross-section areas,
// interleaving of several models and the limits that guard its storage.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/VolumeSlicer.h"
#include "support/RenderScene.h"

namespace {

float PolygonArea(const SlicePolygon& p) {
  auto tri = [](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
    return 0.5f * (b - a).Cross(c - a).Length();
  };
  // Four points are a quad strip: triangles 0 1 2 and 2 1 3.
  float area = tri(p.m_pos[0], p.m_pos[1], p.m_pos[2]);
  if (p.m_nPoints == 4) area += tri(p.m_pos[2], p.m_pos[1], p.m_pos[3]);
  return area;
}

float PlaneArea(const VolumeSlicer& s, int j) {
  float area = 0;
  const SliceList& list = s.m_pSliceLists[static_cast<size_t>(j)];
  for (int q = 0; q < list.m_nPolygons; ++q) area += PolygonArea(list.m_pPolygons[static_cast<size_t>(q)]);
  return area;
}

class Slicer : public ::testing::Test {
protected:
  void TearDown() override { g_maxSlices = MAX_SLICES; }
};

TEST_F(Slicer, AlongAnAxisEveryPlaneCutsTheWholeCrossSection) {
  const Vector3f extent(1.0f, 0.5f, 0.4f);
  TetraModel model = MakeBoxModel(3, extent);
  VolumeSlicer s;
  g_maxSlices = 4096;
  ASSERT_TRUE(s.Slice(model, Vector3f(1, 0, 0)));
  // A depth range of 1 holds int(4096 / sqrt(3)) planes.
  EXPECT_EQ(s.m_nSlices, 2364);
  EXPECT_FLOAT_EQ(s.m_pitch, std::sqrt(3.0f) / 4096);
  int total = 0;
  for (int j = 0; j < s.m_nSlices; ++j) {
    const SliceList& list = s.m_pSliceLists[static_cast<size_t>(j)];
    total += list.m_nPolygons;
    for (int q = 0; q < list.m_nPolygons; ++q) {
      const SlicePolygon& p = list.m_pPolygons[static_cast<size_t>(q)];
      ASSERT_TRUE(p.m_nPoints == 3 || p.m_nPoints == 4);
      for (int i = 0; i < p.m_nPoints; ++i) {
        // On the plane, and textured from the rest position it came from.
        EXPECT_NEAR(-p.m_pos[i].x, s.m_minDist + j * s.m_pitch, 1e-5f);
        EXPECT_NEAR(p.m_tex[i].Scaled(extent).y, p.m_pos[i].y, 1e-6f);
        EXPECT_NEAR(p.m_tex[i].Scaled(extent).z, p.m_pos[i].z, 1e-6f);
      }
    }
    // Plane 0 only touches the far face.
    if (j > 0) {
      EXPECT_NEAR(PlaneArea(s, j), 0.5f * 0.4f, 1e-4f) << "plane " << j;
    }
  }
  EXPECT_EQ(total, s.m_nPolygons);
}

TEST_F(Slicer, OverAnObliqueDirectionThePlanesAddUpToTheVolume) {
  TetraModel model = MakeFiveTetraBox(Vector3f(1.0f, 1.0f, 0.5f));
  VolumeSlicer s;
  g_maxSlices = 1024;
  Vector3f d(0.3f, 0.9f, -0.4f);
  d.Normalize();
  s.Slice(model, d);
  double volume = 0;
  for (int j = 0; j < s.m_nSlices; ++j) volume += PlaneArea(s, j) * s.m_pitch;
  EXPECT_NEAR(volume, 0.5, 0.005);
  // The cube's diagonal is sqrt(3): a view along it takes about every plane.
  Vector3f diagonal(1, 1, 1);
  diagonal.Normalize();
  s.Slice(MakeFiveTetraBox(Vector3f(1, 1, 1)), diagonal);
  EXPECT_GE(s.m_nSlices, 1022);
  EXPECT_LE(s.m_nSlices, 1024);
}

TEST_F(Slicer, ARangeBeyondTheUnitDiagonalStretchesThePitch) {
  TetraModel model = MakeFiveTetraBox(Vector3f(2.0f, 1.0f, 1.0f));
  VolumeSlicer s;
  g_maxSlices = 512;
  s.Slice(model, Vector3f(-1, 0, 0));
  EXPECT_EQ(s.m_nSlices, 512);
  EXPECT_FLOAT_EQ(s.m_pitch, 2.0f / 512);
  // Plane 0 passes through the far vertex: here the face at x = +1.
  EXPECT_FLOAT_EQ(s.m_minDist, -1.0f);
}

TEST_F(Slicer, ThreeAndFourModelsTakeTurnsPlaneByPlane) {
  // Side by side across x, all over the same depth range along y.
  auto shifted = [](float dx) {
    TetraModel m = MakeFiveTetraBox(Vector3f(1, 1, 1));
    for (MeshVertex& v : m.m_pVertices) v.m_pos.x += dx;
    return m;
  };
  const TetraModel models[4] = {shifted(0), shifted(2), shifted(4), shifted(6)};
  VolumeSlicer s;
  g_maxSlices = 300;
  for (int K : {3, 4}) {
    EXPECT_EQ(s.SliceMulti(models[0], models[1], models[2], K == 4 ? &models[3] : nullptr, Vector3f(0, 1, 0)), K);
    int withPolygons = 0;
    for (int j = 0; j < s.m_nSlices; ++j) {
      const SliceList& list = s.m_pSliceLists[static_cast<size_t>(j)];
      if (list.m_nPolygons > 0) ++withPolygons;
      for (int q = 0; q < list.m_nPolygons; ++q) {
        const float x = list.m_pPolygons[static_cast<size_t>(q)].m_pos[0].x;
        EXPECT_EQ(static_cast<int>(std::lround(x / 2.0f)), j % K) << "plane " << j << " K " << K;
      }
    }
    EXPECT_GE(withPolygons, s.m_nSlices - 1);
  }
}

TEST_F(Slicer, LimitsAndDegenerateInputsSliceNothingOrDropTheExcess) {
  TetraModel box = MakeFiveTetraBox(Vector3f(1, 1, 1));
  VolumeSlicer s;
  struct Case {
    int maxSlices;
    Vector3f d;
    int planes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0, Vector3f(0, 0, 1), 0},
      {-5, Vector3f(0, 0, 1), 0},
      {100000, Vector3f(0, 0, 1), static_cast<int>(1.0f / (std::sqrt(3.0f) / MAX_SLICES))},
      {512, Vector3f(nan, 0, 1), 0},
      {512, Vector3f(0, inf, 0), 0},
  };
  for (const Case& c : cases) {
    g_maxSlices = 512;
    s.Slice(box, Vector3f(0, 0, 1));
    ASSERT_GT(s.m_nSlices, 0);
    g_maxSlices = c.maxSlices;
    s.Slice(box, c.d);
    EXPECT_EQ(s.m_nSlices, c.planes) << c.maxSlices;
    if (c.planes == 0) {
      EXPECT_EQ(s.m_nPolygons, 0);
    }
  }

  // A flat model has no depth range; a tetrahedron with a vertex index out
  // of the model is skipped, the others are sliced.
  g_maxSlices = 512;
  TetraModel flat = box;
  for (MeshVertex& v : flat.m_pVertices) v.m_pos.z = 0.25f;
  s.Slice(flat, Vector3f(0, 0, 1));
  EXPECT_EQ(s.m_nSlices, 0);
  TetraModel broken = box;
  broken.m_pTetras[4].m_v[2] = 99;
  broken.m_pTetras[3].m_v[0] = -1;
  s.Slice(broken, Vector3f(0, 0, 1));
  EXPECT_GT(s.m_nPolygons, 0);
  double volume = 0;
  for (int j = 0; j < s.m_nSlices; ++j) volume += PlaneArea(s, j) * s.m_pitch;
  EXPECT_NEAR(volume, 1.0 - 1.0 / 3.0 - 1.0 / 6.0, 0.01); // the middle and one corner are gone

  // A plane that meets more tetrahedra than a list holds keeps the first
  // MAX_SLICE_POLYGONS of them.
  TetraModel slab = MakeBoxModel(16, Vector3f(1.0f, 1.0f, 1.0f));
  g_maxSlices = 64;
  s.Slice(slab, Vector3f(0, 0, 1));
  int full = 0, total = 0;
  for (int j = 0; j < s.m_nSlices; ++j) {
    const int n = s.m_pSliceLists[static_cast<size_t>(j)].m_nPolygons;
    EXPECT_LE(n, MAX_SLICE_POLYGONS);
    if (n == MAX_SLICE_POLYGONS) ++full;
    total += n;
  }
  EXPECT_GT(full, 0);
  EXPECT_EQ(total, s.m_nPolygons);
}

} // namespace
