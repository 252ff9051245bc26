#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "BarCase.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "analysis/AnalysisSettings.h"
#include "core/AppPaths.h"
#include "analysis/LowerBorderCurve.h"

using namespace barcase;

namespace {

// Four points picked on the bar's lower front edge, 0.1 unit (12.8 mm) and
// 0.2 unit apart: anchors at x = -0.3, -0.1, 0.1, 0.3, spans of 25.6 mm with
// 26 samples each.
void PickEdge(CRZBasicFrameworkDoc& d, int count) {
  d.m_mandiblePlane.m_points.clear();
  const float xs[] = {-0.2f, -0.1f, 0.1f, 0.2f, 0.25f};
  for (int k = 0; k < count; ++k) d.m_mandiblePlane.m_points.push_back(Vector3f(xs[k], -0.1f, PLANE_Z));
}

} // namespace

TEST(LowerBorderCurve, FollowsTheBarFaceOnThePlane) {
  auto doc = MakeBarDocument();
  CRZBasicFrameworkDoc& d = *doc;
  d.m_analyzer.m_curveSamples.clear();
  d.m_analyzer.m_bCurveReady = false;
  PickEdge(d, 4);
  ComputeLowerBorderCurve(d);
  const ShapeAnalyzer& a = d.m_analyzer;
  ASSERT_TRUE(a.m_bCurveReady);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.m_spanScans[i].m_nSamples, 26) << i;
    EXPECT_EQ(d.m_spanScans[i].m_gridWidth, 26);
    EXPECT_EQ(d.m_spanScans[i].m_gridHeight, SPAN_GRID_ROWS);
    EXPECT_EQ(d.m_spanScans[i].m_outward, Vector3f(0.0f, -1.0f, 0.0f));
  }
  // Span 0 gives up its last column to span 1; the point of the shared
  // anchor between spans 1 and 2 comes twice.
  EXPECT_EQ(a.m_borderCurve.size(), 25u + 26u + 26u);
  // The rays march from outside onto the face, within a step of it.
  for (const Vector3f& p : a.m_borderCurve) {
    EXPECT_NEAR(p.z, PLANE_Z, 1e-6f);
    EXPECT_GE(p.y, -0.1f);
    EXPECT_LE(p.y, -0.1f + 3.0f / 512.0f);
  }
  // 1 mm samples along the 76.8 mm curve, normals outwards (away from the
  // box centre at the origin).
  ASSERT_GE(a.m_curveSamples.size(), 76u);
  ASSERT_LE(a.m_curveSamples.size(), 78u);
  EXPECT_NEAR(a.m_curveSamples.front().m_pos.x, -0.3f, 1e-6f);
  for (size_t k = 1; k < a.m_curveSamples.size(); ++k) {
    const CurveSample& c = a.m_curveSamples[k];
    EXPECT_NEAR((c.m_pos - a.m_curveSamples[k - 1].m_pos).Length() * M, 1.0f, 0.05f) << k;
    EXPECT_NEAR(c.m_normal.y, -1.0f, 1e-3f);
  }

  // Moving the reference point to the other side turns every normal.
  d.m_mandibleBoxCentre = Vector3f(0.0f, -0.5f, 0.0f);
  ComputeLowerBorderCurve(d);
  for (const CurveSample& c : a.m_curveSamples) ASSERT_NEAR(c.m_normal.y, 1.0f, 1e-3f);
  d.m_mandibleBoxCentre = Vector3f();

  // SamplingLength 2 in the settings file: samples 2 mm apart; a value that
  // is not a length gives the default.
  {
    TempDir dir;
    const std::string saved = g_strSettingsIni;
    g_strSettingsIni = dir.Path() + "/Mendora.ini";
    WriteText(g_strSettingsIni, "[AppData]\nSamplingLength=2\n");
    ComputeLowerBorderCurve(d);
    for (size_t k = 1; k < a.m_curveSamples.size(); ++k)
      ASSERT_NEAR((a.m_curveSamples[k].m_pos - a.m_curveSamples[k - 1].m_pos).Length() * M, 2.0f, 0.05f) << k;
    EXPECT_NEAR(ReadSamplingLength(), 2.0f, 0.0f);
    WriteText(g_strSettingsIni, "[AppData]\nSamplingLength=-1\n");
    EXPECT_EQ(ReadSamplingLength(), 1.0f);
    WriteText(g_strSettingsIni, "[AppData]\nSamplingLength=0\n");
    EXPECT_EQ(ReadSamplingLength(), 1.0f);
    g_strSettingsIni = saved;
  }

  // Three picked points change nothing.
  const size_t before = a.m_curveSamples.size();
  PickEdge(d, 3);
  ComputeLowerBorderCurve(d);
  EXPECT_TRUE(a.m_bCurveReady);
  EXPECT_EQ(a.m_curveSamples.size(), before);

  // Five points (a profile may hold more): no span is scanned, the curve is
  // empty and not ready.
  PickEdge(d, 5);
  ComputeLowerBorderCurve(d);
  EXPECT_FALSE(a.m_bCurveReady);
  EXPECT_TRUE(a.m_curveSamples.empty());

  // Points picked beside the bar: no span meets bone, fewer than two curve
  // points, no curve.
  PickEdge(d, 4);
  for (Vector3f& p : d.m_mandiblePlane.m_points) p.z = 0.45f;
  d.m_mandiblePlane.m_centre = Vector3f(0.0f, 0.0f, 0.45f);
  ComputeLowerBorderCurve(d);
  EXPECT_FALSE(a.m_bCurveReady);
  EXPECT_TRUE(a.m_curveSamples.empty());
}
