// Export surfaces: the groove step on hand-placed vertices, and the fibula
// and mandible surfaces of the generated tiny case (mandible 160 mm, fibula
// 320 mm largest extent), grooved and written to STL, checked by admesh.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AdmeshCheck.h"
#include "analysis/SurfaceGeneration.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseDocument.h"
#include "tools/casegen/CaseGeometry.h"

namespace {

constexpr float kManE = 160.0f;
constexpr float kFibE = 320.0f;

SurfaceMesh PointsMesh(const std::vector<Vector3f>& points) {
  SurfaceMesh m;
  for (const Vector3f& p : points) {
    MeshVertex v;
    v.m_pos = p;
    m.m_vertices.push_back(v);
  }
  m.m_nVertex = static_cast<int>(points.size());
  return m;
}

std::vector<Vector3f> WorkingPositions(const SurfaceMesh& m) {
  std::vector<Vector3f> out;
  for (const MeshVertex& v : m.m_vertices) out.push_back(v.m_pos);
  return out;
}

// Every vertex of `before` within eps of the plane (p, n) and within 0.5 of p
// is found in `after` 3 eps nearer to p on the same ray; every other vertex
// is unchanged. Returns how many moved.
int ExpectGroove(const std::vector<Vector3f>& before, const SurfaceMesh& after, Vector3f p, Vector3f n, float eps) {
  EXPECT_EQ(before.size(), after.m_vertices.size());
  if (before.size() != after.m_vertices.size()) return 0;
  int moved = 0;
  int wrong = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const Vector3f& b = before[i];
    const Vector3f& a = after.m_vertices[i].m_pos;
    const bool inGroove = std::fabs((b - p).Dot(n)) < eps && (b - p).Length() < 0.5f;
    if (!inGroove) {
      wrong += a != b;
      continue;
    }
    ++moved;
    const float shift = (b - p).Length() - (a - p).Length();
    const float off = ((a - p) - (b - p) * ((a - p).Length() / (b - p).Length())).Length();
    wrong += std::fabs(shift - 3.0f * eps) > 1e-6f || off > 1e-6f;
  }
  EXPECT_EQ(wrong, 0);
  return moved;
}

TEST(NotchSurfaceAtCut, MovesOnlyVerticesInTheSlabNearThePoint) {
  const float eps = 0.01f;
  const Vector3f p(0.1f, 0.2f, 0.0f);
  // 3 eps nearer to p on the ray from p.
  auto sunk = [&](Vector3f v) { return p + (v - p) * (((v - p).Length() - 3.0f * eps) / (v - p).Length()); };
  const struct {
    Vector3f v;
    Vector3f expected;
  } cases[] = {
      {{0.2f, 0.2f, 0.005f}, sunk({0.2f, 0.2f, 0.005f})},     // in the slab
      {{0.0f, 0.3f, -0.0099f}, sunk({0.0f, 0.3f, -0.0099f})}, // in the slab, other side
      {{0.2f, 0.2f, 0.011f}, {0.2f, 0.2f, 0.011f}},           // outside the slab
      {{0.61f, 0.2f, 0.0f}, {0.61f, 0.2f, 0.0f}},             // beyond 0.5 of the point
      {p, p},                                                 // at the point
      {{0.11f, 0.2f, 0.0f}, {0.08f, 0.2f, 0.0f}},             // nearer than 3 eps: through p
  };
  std::vector<Vector3f> in;
  for (const auto& c : cases) in.push_back(c.v);
  SurfaceMesh m = PointsMesh(in);
  NotchSurfaceAtCut(p, Vector3f(0, 0, 1), eps, m);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NEAR(m.m_vertices[i].m_pos.x, cases[i].expected.x, 1e-6f) << i;
    EXPECT_NEAR(m.m_vertices[i].m_pos.y, cases[i].expected.y, 1e-6f) << i;
    EXPECT_NEAR(m.m_vertices[i].m_pos.z, cases[i].expected.z, 1e-6f) << i;
  }
}

class TinySurfaces : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(c.loaded); }
  CRZBasicFrameworkDoc& Doc() { return *c.doc; }
  TinyCaseDocument c;
};

TEST_F(TinySurfaces, MandibleIsGroovedAtDefinedCuttingPlanesAndExportsClosed) {
  CRZBasicFrameworkDoc& d = Doc();
  ASSERT_TRUE(d.GeneratePreopMandibleSurface());
  const std::vector<Vector3f> plain = WorkingPositions(d.m_mandibleSurface);
  ASSERT_GT(plain.size(), 1000u);
  for (const MeshVertex& v : d.m_mandibleSurface.m_vertices) ASSERT_EQ(v.m_orgPos, v.m_pos);

  // A cut across the chin, and a plane still being drawn (zero normal) near
  // the middle of the bone, which must leave the surface alone.
  const Vector3f chin(0.0f, -50.0f / kManE, -20.0f / kManE);
  CuttingPlane cut(&d, nullptr);
  cut.Set(chin, Vector3f(1, 0, 0), Vector3f(0, 1, 0), true);
  d.m_cuttingPlanes.push_back(cut);
  CuttingPlane drawing(&d, nullptr);
  drawing.m_point = Vector3f(0.0f, 0.0f, -20.0f / kManE);
  d.m_cuttingPlanes.push_back(drawing);

  const SurfaceExportResult r = d.ExportPreopMandibleSurface();
  ASSERT_TRUE(r.written) << r.reason;
  EXPECT_EQ(r.path, d.m_caseFolder + "man_preope.stl");
  EXPECT_EQ(r.vertexCount, d.m_mandibleSurface.m_nVertex);
  const int moved = ExpectGroove(plain, d.m_mandibleSurface, chin, Vector3f(1, 0, 0), 0.25f / kManE);
  EXPECT_GT(moved, 100);
  EXPECT_EQ(AdmeshOpenEdgeFacets(r.path), 0);
}

TEST_F(TinySurfaces, FibulaIsGroovedAtCutPointsInMillimetresAndExportsClosed) {
  CRZBasicFrameworkDoc& d = Doc();
  ASSERT_TRUE(d.GenerateFibulaSurface());
  const std::vector<Vector3f> plain = WorkingPositions(d.m_fibulaSurface);
  ASSERT_GT(plain.size(), 1000u);

  // Written in mm: the cylinder of the generated fibula, to a voxel.
  Vector3f lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  for (const MeshVertex& v : d.m_fibulaSurface.m_vertices) {
    const Vector3f mm = v.m_orgPos * kFibE;
    lo = Vector3f(std::min(lo.x, mm.x), std::min(lo.y, mm.y), std::min(lo.z, mm.z));
    hi = Vector3f(std::max(hi.x, mm.x), std::max(hi.y, mm.y), std::max(hi.z, mm.z));
  }
  const float r = static_cast<float>(casegen::fibula::RADIUS);
  const float half = static_cast<float>(casegen::fibula::HALF_LENGTH);
  EXPECT_NEAR(hi.x, r, 1.5f);
  EXPECT_NEAR(lo.y, -r, 1.5f);
  EXPECT_NEAR(hi.z, half, 2.5f);
  EXPECT_NEAR(lo.z, -half, 2.5f);

  // Two cuts across the fibula, given in mandible units as the plan keeps them.
  d.m_cutPointCount = 2;
  d.m_cutPoints[0] = Vector3f(0, 0, 0);
  d.m_cutPoints[1] = Vector3f(0, 0, 50.0f / kManE);
  d.m_cutNormals[0] = d.m_cutNormals[1] = Vector3f(0, 0, 1);
  const SurfaceExportResult e = d.ExportFibulaSurface();
  ASSERT_TRUE(e.written) << e.reason;
  EXPECT_EQ(e.path, d.m_caseFolder + "fib.stl");

  // The first cut's groove applied to the plain surface by hand; the second
  // cut then accounts for every difference.
  SurfaceMesh firstOnly = PointsMesh(plain);
  NotchSurfaceAtCut(d.m_cutPoints[0], d.m_cutNormals[0], 0.5f / kManE, firstOnly);
  const int moved =
      ExpectGroove(WorkingPositions(firstOnly), d.m_fibulaSurface, d.m_cutPoints[1], d.m_cutNormals[1], 0.5f / kManE);
  EXPECT_GT(moved, 50);
  for (const MeshVertex& v : d.m_fibulaSurface.m_vertices) {
    ASSERT_NEAR(v.m_orgPos.x * kFibE, v.m_pos.x * kManE, 1e-4f);
    ASSERT_NEAR(v.m_orgPos.z * kFibE, v.m_pos.z * kManE, 1e-4f);
  }
  EXPECT_EQ(AdmeshOpenEdgeFacets(e.path), 0);

  // A case folder that cannot take the file: not written, and said why.
  d.m_caseFolder = c.tree.Root() + "missing/";
  const SurfaceExportResult f = d.ExportFibulaSurface();
  EXPECT_FALSE(f.written);
  EXPECT_EQ(f.path, c.tree.Root() + "missing/fib.stl");
  EXPECT_FALSE(f.reason.empty());
}

TEST(SurfaceExport, WithoutACaseNothingIsWritten) {
  CRZBasicFrameworkDoc d;
  for (const SurfaceExportResult& r : {d.ExportFibulaSurface(), d.ExportPreopMandibleSurface()}) {
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.reason.empty());
  }
  EXPECT_EQ(d.m_fibulaSurface.m_nVertex, 0);
}

} // namespace
