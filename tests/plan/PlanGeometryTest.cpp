#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"

namespace {

void ExpectNear(const Vector3f& a, const Vector3f& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

// The line is not limited to the segment a-b; a line parallel to the plane
// leaves the output alone.
TEST(PlanGeometry, IntersectLinePlane) {
  Vector3f out(7, 7, 7);
  ASSERT_TRUE(IntersectLinePlane({0, 0, 2}, {0, 0, 1}, {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, out));
  ExpectNear(out, {0.5f, 0.5f, 1.0f});
  out = Vector3f(7, 7, 7);
  EXPECT_FALSE(IntersectLinePlane({0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, out));
  EXPECT_EQ(out, Vector3f(7, 7, 7));
}

// The plane through the origin with normal (0, 0, 2) meets the plane through
// (1, 0, 0) with normal (1, 0, 0) along y through (1, 0, 0); the records'
// normals come back normalised. Parallel planes give no line.
TEST(PlanGeometry, IntersectPlanes) {
  PointNormalPlane a{{0, 0, 0}, {0, 0, 2}}, b{{1, 0, 0}, {1, 0, 0}};
  Vector3f direction, point(9, 9, 9);
  ASSERT_TRUE(IntersectPlanes(a, b, direction, point));
  EXPECT_EQ(direction, Vector3f(0, 1, 0));
  EXPECT_EQ(point, Vector3f(1, 0, 0));
  EXPECT_EQ(a.m_normal, Vector3f(0, 0, 1));

  // A line with a z component crosses z = 0.
  PointNormalPlane c{{0, 0, 0}, {1, 0, 0}}, d{{0, 1, 0}, {0, 1, 0}};
  ASSERT_TRUE(IntersectPlanes(c, d, direction, point));
  EXPECT_EQ(direction, Vector3f(0, 0, 1));
  EXPECT_EQ(point, Vector3f(0, 1, 0));

  PointNormalPlane e{{0, 0, 0}, {0, 0, 1}}, f{{0, 0, 3}, {0, 0, -4}};
  point = Vector3f(9, 9, 9);
  EXPECT_FALSE(IntersectPlanes(e, f, direction, point));
  EXPECT_EQ(point, Vector3f(9, 9, 9));
}

// The turn from a onto b carries a onto b: for perpendicular, nearly equal,
// opposite and nearly opposite directions, and a dot product that rounds
// just past 1 still gives a finite angle.
TEST(PlanGeometry, TurnFromToCarriesTheDirection) {
  const Vector3f x(1, 0, 0), z(0, 0, 1);
  ExpectNear(RotateFromTo(x, z, x), z, 2e-4f);
  EXPECT_NEAR(TurnAngleDeg(x, z), 90.0f * 3.14159265f / 3.1415f, 1e-3f);

  const Vector3f w = Normalized(Vector3f(0.3f, -0.4f, 0.5f));
  const Vector3f pairs[][2] = {{x, -x}, {x, Normalized(Vector3f(-1.0f, 1e-9f, 0.0f))}, {z, -z}, {w, -w}};
  for (const auto& pair : pairs) {
    const Vector3f a = pair[0], b = pair[1];
    const Vector3f axis = TurnAxis(a, b);
    EXPECT_NEAR(axis.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(axis.Dot(a), 0.0f, 1e-6f);
    const Vector3f r = RotateFromTo(a, b, a);
    ASSERT_TRUE(IsFinite(r));
    ExpectNear(r, b, 1e-3f);
  }

  const Vector3f u = Normalized(Vector3f(1, 1, 1));
  const float angle = TurnAngleDeg(u, u * 1.0000002f);
  EXPECT_TRUE(std::isfinite(angle));
  EXPECT_TRUE(IsFinite(RotateFromTo(u, u * 1.0000002f, x)));
  // Zero directions do not turn anything.
  EXPECT_EQ(TurnAxis(Vector3f(), x), Vector3f());
  ExpectNear(RotateFromTo(Vector3f(), x, z), z, 0.0f);
}

// Segment helpers: the axis of a segment with fewer than two ends is zero;
// the end planes of a missing index are not found; found normals are unit.
TEST(PlanGeometry, SegmentAxisAndEndPlanes) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  std::vector<FibulaSegment> segments(2, FibulaSegment(doc.get()));
  segments[1].m_index = 4;
  segments[1].m_endPlanes[0].m_point = {0, 0, 1};
  segments[1].m_endPlanes[0].m_normal = {0, 0, 3};
  segments[1].m_endPlanes[1].m_point = {0, 2, 1};
  segments[1].m_endPlanes[1].m_normal = {0, -2, 0};
  EXPECT_EQ(GetSegmentAxis(segments[1].m_endPlanes), Vector3f(0, 2, 0));
  EXPECT_EQ(GetSegmentAxis(std::vector<SegmentPlane>(1, segments[0].m_endPlanes[0])), Vector3f());

  PointNormalPlane start{{5, 5, 5}, {5, 5, 5}}, end = start;
  EXPECT_FALSE(FindSegmentEndPlanes(segments, 3, start, end));
  EXPECT_EQ(start.m_point, Vector3f(5, 5, 5));
  ASSERT_TRUE(FindSegmentEndPlanes(segments, 4, start, end));
  EXPECT_EQ(start.m_point, Vector3f(0, 0, 1));
  EXPECT_EQ(start.m_normal, Vector3f(0, 0, 1));
  EXPECT_EQ(end.m_normal, Vector3f(0, -1, 0));
}

// Syncing an end linked to segment 1 end 0 copies point, normal and matrix
// and resets that end's current history entry; an unlinked end, or a link
// past the segment list, touches nothing.
TEST(PlanGeometry, SyncLinkedPlane) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  doc->m_segments.assign(2, FibulaSegment(doc.get()));
  doc->m_historyIndex = 1;
  SegmentPlane& p = doc->m_segments[0].m_endPlanes[1];
  SegmentPlane& q = doc->m_segments[1].m_endPlanes[0];
  Matrix4x4 turn;
  turn.SetRotation(30.0f, {0, 0, 1});
  q.m_matrixHistory.assign(2, turn);
  p.m_point = {0.1f, 0.2f, 0.3f};
  p.m_normal = {0, 1, 0};
  p.m_matrix = turn;

  p.SyncLinkedPlane(); // not linked yet
  EXPECT_EQ(q.m_point, Vector3f());
  EXPECT_EQ(p.GetLinkedPlane(), nullptr);

  p.m_linkedSegment = 1;
  p.m_linkedEnd = 0;
  EXPECT_EQ(p.GetLinkedPlane(), &q);
  p.SyncLinkedPlane();
  EXPECT_EQ(q.m_point, p.m_point);
  EXPECT_EQ(q.m_initialPoint, p.m_point);
  EXPECT_EQ(q.m_normal, p.m_normal);
  EXPECT_EQ(q.m_initialNormal, p.m_normal);
  EXPECT_EQ(q.m_matrix, turn);
  EXPECT_EQ(q.m_matrixHistory[0], turn);
  EXPECT_EQ(q.m_matrixHistory[1], Matrix4x4());

  p.m_linkedSegment = 2; // past the list (a damaged profile)
  EXPECT_EQ(p.GetLinkedPlane(), nullptr);
  p.SyncLinkedPlane();

  // The current entry of a short history is made to exist.
  SegmentPlane& r = doc->m_segments[1].m_endPlanes[1];
  r.m_matrixHistory.assign(1, turn);
  doc->m_historyIndex = 3;
  r.HistoryEntry(doc->m_historyIndex).SetIdentity();
  ASSERT_EQ(r.m_matrixHistory.size(), 4u);
  EXPECT_EQ(r.m_matrixHistory[2], turn);
  EXPECT_EQ(r.m_matrixHistory[3], Matrix4x4());
}
