// The lower-border plane and the cutting planes: fitting, clipping, handle
// hits and drags, definition from a drag line. Picked points, drag lines and
// eye vectors are plain inputs; no window is involved.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "FakeUserInterface.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"
#include "tools/casegen/CaseGeometry.h"

namespace {

const char* const kFitFailed = "Compute ManPlane Failed.";
// One degree as the rotation builders turn it (pi taken as 3.1415).
const float kOneDegree = 3.1415f / 180.0f;

void ExpectNear(const Vector3f& a, const Vector3f& b, float tol = 1e-6f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The reference point inside the mandible: the opaque box centre of the
// generated tiny case.
Vector3f TinyBoxCentre() {
  const casegen::TinyExpectations e = casegen::ComputeTinyExpectations();
  return {e.mandibleBoxCentre[0], e.mandibleBoxCentre[1], e.mandibleBoxCentre[2]};
}

// Four points on a horizontal ellipse below the box centre.
void PickEllipse(MandiblePlane& plane) {
  plane.m_points = {{0.2f, 0.0f, -0.3f}, {0.0f, 0.1f, -0.3f}, {-0.2f, 0.0f, -0.3f}, {0.0f, -0.1f, -0.3f}};
}

} // namespace

// Four points on a horizontal ellipse: the normal points up towards the box
// centre, the corners sit on the unit box's vertical edges at the plane's
// height, the axes are (0, -1, 0) and (1, 0, 0); picking ends, the plane is
// defined and dirty.
TEST(MandiblePlane, FitsFourPoints) {
  FakeUserInterface ui;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  MandiblePlane& plane = doc->m_mandiblePlane;
  ASSERT_GT(TinyBoxCentre().z, -0.3f);
  PickEllipse(plane);
  plane.m_bPicking = true;
  ASSERT_TRUE(plane.FitToPoints(TinyBoxCentre()));
  EXPECT_EQ(plane.m_normal, Vector3f(0, 0, 1));
  ExpectNear(plane.m_centre, {0, 0, -0.3f});
  const Vector3f corners[4] = {{-0.5f, 0.5f, -0.3f}, {-0.5f, -0.5f, -0.3f}, {0.5f, -0.5f, -0.3f}, {0.5f, 0.5f, -0.3f}};
  for (int k = 0; k < 4; ++k) {
    ExpectNear(plane.m_corners[k], corners[k]);
    ExpectNear(plane.m_midpoints[k], (corners[k] + corners[(k + 1) % 4]) / 2.0f);
  }
  ExpectNear(plane.m_uAxis, {0, -1, 0});
  ExpectNear(plane.m_vAxis, {1, 0, 0});
  EXPECT_FALSE(plane.m_bPicking);
  EXPECT_TRUE(plane.m_bDefined.load());
  EXPECT_TRUE(plane.m_bDirty.load());
  EXPECT_TRUE(ui.messages.empty());

  // A reference below the points turns the normal down.
  ASSERT_TRUE(plane.FitToPoints({0, 0, -0.9f}));
  EXPECT_EQ(plane.m_normal, Vector3f(0, 0, -1));

  // A fifth point moves the plane point (the mean of all five), not the normal.
  plane.m_points.push_back({0.0f, 0.0f, -0.2f});
  ASSERT_TRUE(plane.FitToPoints(TinyBoxCentre()));
  EXPECT_EQ(plane.m_normal, Vector3f(0, 0, 1));
  ExpectNear(plane.m_centre, {0, 0, -0.28f});
}

// A tilted plane crosses the box's vertical edges outside [-0.5, 0.5]; the
// corners stay as computed.
TEST(MandiblePlane, TiltedPlaneKeepsCornersOutsideTheBox) {
  FakeUserInterface ui;
  MandiblePlane plane;
  plane.m_points = {{0.2f, 0.0f, 0.3f}, {0.0f, 0.2f, 0.0f}, {-0.2f, 0.0f, -0.3f}, {0.0f, -0.2f, 0.0f}};
  ASSERT_TRUE(plane.FitToPoints({-1, 0, 1}));
  EXPECT_NEAR(plane.m_corners[0].z, -0.75f, 1e-5f);
  EXPECT_NEAR(plane.m_corners[2].z, 0.75f, 1e-5f);
  EXPECT_TRUE(plane.m_bDefined.load());
}

// Too few points, and points that span no plane (collinear: every cross
// product vanishes), fail with the message; the plane stays undefined with
// its normal and centre, and picking goes on. A message raised while the
// analysis lock is held is shown after the release.
TEST(MandiblePlane, DegeneratePicksFailWithTheMessage) {
  FakeUserInterface ui;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  MandiblePlane& plane = doc->m_mandiblePlane;
  plane.m_bPicking = true;
  plane.m_points = {{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}};
  {
    std::lock_guard<AnalysisMutex> lock(doc->m_analysisLock);
    EXPECT_FALSE(plane.FitToPoints(TinyBoxCentre()));
    EXPECT_TRUE(ui.messages.empty());
  }
  EXPECT_EQ(ui.messages, std::vector<std::string>{kFitFailed});

  plane.m_normal = {0, 1, 0};
  plane.m_centre = {0.5f, 0.5f, 0.5f};
  plane.m_points.push_back({0.3f, 0, 0});
  EXPECT_FALSE(plane.FitToPoints(TinyBoxCentre()));
  EXPECT_EQ(ui.messages.size(), 2u);
  EXPECT_FALSE(plane.m_bDefined.load());
  EXPECT_TRUE(plane.m_bPicking);
  EXPECT_EQ(plane.m_normal, Vector3f(0, 1, 0));
  EXPECT_EQ(plane.m_centre, Vector3f(0.5f, 0.5f, 0.5f));
  EXPECT_FALSE(plane.ClipToVolume()) << "a horizontal normal crosses no vertical edge";
  // Nearly vertical, the plane meets the edges thousands of units away; the
  // mean of such crossings can overflow.
  plane.m_normal = {1, 0, 1e-4f};
  plane.m_centre = {};
  EXPECT_FALSE(plane.ClipToVolume());
  plane.m_normal = {0, 1, 1e-40f};
  EXPECT_FALSE(plane.ClipToVolume());
  EXPECT_FALSE(plane.m_bDefined.load());
  EXPECT_EQ(plane.m_centre, Vector3f());
}

// The nearest handle within 10 pixels; equal distances keep the lower
// number; exactly 10 pixels is out.
TEST(MandiblePlane, HitTestHandle) {
  MandiblePlane plane;
  for (int k = 0; k < 8; ++k) plane.m_handleScreen[k] = {1000 + 100 * k, 1000};
  plane.m_handleScreen[2] = {100, 105};
  plane.m_handleScreen[6] = {100, 95};
  plane.HitTestHandle({100, 100});
  EXPECT_EQ(plane.m_selectedHandle, 2);
  plane.m_handleScreen[5] = {103, 99};
  plane.HitTestHandle({100, 100});
  EXPECT_EQ(plane.m_selectedHandle, 5);
  plane.HitTestHandle({100, 115});
  EXPECT_EQ(plane.m_selectedHandle, -1);
  plane.HitTestHandle({2000000000, -2000000000});
  EXPECT_EQ(plane.m_selectedHandle, -1);
}

// Dragging corner handle 0 by 10 pixels down turns the normal by one degree
// about corner 1 - corner 3 in the right-hand sense; a view from below turns
// it the other way. Without a selected handle nothing turns.
TEST(MandiblePlane, DragHandleTurnsAboutTheNeighbours) {
  FakeUserInterface ui;
  MandiblePlane plane;
  PickEllipse(plane);
  ASSERT_TRUE(plane.FitToPoints(TinyBoxCentre()));
  const float s = std::sin(kOneDegree) / std::sqrt(2.0f), c = std::cos(kOneDegree);
  plane.m_selectedHandle = 0;
  ASSERT_TRUE(plane.DragHandle({0, 0, 1}, 10));
  ExpectNear(plane.m_normal, {-s, s, c}, 2e-6f);
  ASSERT_TRUE(plane.DragHandle({0, 0, -1}, 10));
  ExpectNear(plane.m_normal, {0, 0, 1}, 2e-6f);

  plane.m_selectedHandle = -1;
  const Vector3f n = plane.m_normal;
  ASSERT_TRUE(plane.DragHandle({0, 0, 1}, 50));
  EXPECT_EQ(plane.m_normal, n);
}

// A drag whose turn leaves the normal horizontal cannot be clipped: the
// normal is put back and the corners stay.
TEST(MandiblePlane, FailedClipRestoresTheNormal) {
  MandiblePlane plane;
  plane.m_normal = {1, 0, 0};
  plane.m_corners[1] = {0, 0, 1}; // a vertical turn axis through corners 1 and 3
  plane.m_corners[3] = {0, 0, 0};
  plane.m_selectedHandle = 0;
  EXPECT_FALSE(plane.DragHandle({0, 0, 1}, 300));
  EXPECT_EQ(plane.m_normal, Vector3f(1, 0, 0));
  EXPECT_EQ(plane.m_corners[1], Vector3f(0, 0, 1));
  EXPECT_FALSE(plane.m_bDefined.load());
}

// In the initial view (eye (0, 1, 0)) a line drawn along x gives a normal
// along z, turned by the lower-border plane's u axis unless the sign is
// kept; x axis = the eye, y axis along x; the plane becomes defined, the
// drag points reset and the lower-border plane dirty.
TEST(CuttingPlane, DefinedFromTheDragLine) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  CuttingPlane plane(doc.get(), nullptr);
  plane.m_dragStart = {10, 20};
  plane.m_dragEnd = {30, 20};
  plane.m_lineStart = {0.1f, 0.0f, 0.2f};
  plane.m_lineEnd = {0.3f, 0.0f, 0.2f};
  ASSERT_TRUE(plane.Set({}, {}, {}, false)); // no lower-border plane: no turn
  EXPECT_EQ(plane.m_normal, Vector3f(0, 0, -1));
  EXPECT_EQ(plane.m_point, plane.m_lineStart);
  EXPECT_EQ(plane.m_xAxis, Vector3f(0, 1, 0));
  EXPECT_EQ(plane.m_yAxis, Vector3f(-1, 0, 0));
  EXPECT_TRUE(plane.m_bDefined);
  EXPECT_EQ(plane.m_dragStart, (WindowPoint{-1, -1}));
  EXPECT_EQ(plane.m_dragEnd, (WindowPoint{-1, -1}));
  EXPECT_TRUE(doc->m_mandiblePlane.m_bDirty.load());
  // Square of 0.5 about the point: corner 0 = P - x/4 + y/4.
  ExpectNear(plane.m_handles[0], {0.1f - 0.25f, -0.25f, 0.2f});
  ExpectNear(plane.m_handles[2], {0.1f + 0.25f, 0.25f, 0.2f});
  ExpectNear(plane.m_handles[4], (plane.m_handles[0] + plane.m_handles[1]) / 2.0f);

  doc->m_mandiblePlane.m_uAxis = {0, -0.8f, 0.6f};
  CuttingPlane turned(doc.get(), nullptr), kept(doc.get(), nullptr);
  turned.m_lineStart = kept.m_lineStart = plane.m_lineStart;
  turned.m_lineEnd = kept.m_lineEnd = plane.m_lineEnd;
  ASSERT_TRUE(turned.Set({}, {}, {}, false));
  EXPECT_EQ(turned.m_normal, Vector3f(0, 0, 1));
  ASSERT_TRUE(kept.Set({}, {}, {}, true));
  EXPECT_EQ(kept.m_normal, Vector3f(0, 0, -1));

  // Explicit values: the normal is kept as given, the x axis normalised.
  CuttingPlane given(doc.get(), nullptr);
  ASSERT_TRUE(given.Set({0, 0, 0.1f}, {0, 0, -2}, {0, 3, 0}, true));
  EXPECT_EQ(given.m_normal, Vector3f(0, 0, -2));
  EXPECT_EQ(given.m_xAxis, Vector3f(0, 1, 0));
}

// A right click without a drag uses the picked point alone; a line along
// the viewing direction spans no plane and leaves the plane undefined.
TEST(CuttingPlane, ClickAndDegenerateLine) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  CuttingPlane click(doc.get(), nullptr);
  click.m_lineStart = {0.2f, 0.1f, 0.0f};
  ASSERT_TRUE(click.Set({}, {}, {}, false));
  EXPECT_EQ(click.m_normal, Vector3f(0, 0, 1)); // (0.2, 0.1, 0) x (0, 1, 0)

  CuttingPlane along(doc.get(), nullptr);
  along.m_dragStart = {5, 5};
  along.m_lineStart = {0.0f, 0.1f, 0.0f};
  along.m_lineEnd = {0.0f, 0.4f, 0.0f};
  EXPECT_FALSE(along.Set({}, {}, {}, false));
  EXPECT_FALSE(along.m_bDefined);
  EXPECT_EQ(along.m_normal, Vector3f());
  EXPECT_EQ(along.m_dragStart, (WindowPoint{5, 5}));
}

// The first handle within 10 pixels wins, even when a later one is nearer.
TEST(CuttingPlane, HitTestTakesTheFirstHandle) {
  CuttingPlane plane(nullptr, nullptr);
  for (int k = 0; k < 8; ++k) plane.m_handleScreen[k] = {500, 500};
  plane.m_handleScreen[3] = {108, 100};
  plane.m_handleScreen[6] = {100, 100};
  EXPECT_TRUE(plane.HitTestHandle({100, 100}));
  EXPECT_EQ(plane.m_hoverHandle, 3);
  EXPECT_FALSE(plane.HitTestHandle({300, 300}));
  EXPECT_EQ(plane.m_hoverHandle, -1);
}

// dx = 5, dy = -5 turns by -1 degree (ties go to dy); dx = 6, dy = -5 by
// +1.2 degrees; normal and both axes turn together.
TEST(CuttingPlane, DragHandleAngles) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  CuttingPlane plane(doc.get(), nullptr);
  ASSERT_TRUE(plane.Set({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, true));
  plane.m_hoverHandle = 4; // turns about midpoint 1 - midpoint 3, the x axis
  const float angles[2] = {-1.0f, 1.2f};
  const int moves[2][2] = {{5, -5}, {6, -5}};
  for (int i = 0; i < 2; ++i) {
    const Vector3f n = plane.m_normal, x = plane.m_xAxis;
    ASSERT_TRUE(plane.DragHandle(moves[i][0], moves[i][1]));
    const Vector3f axis = Normalized(plane.m_handles[5] - plane.m_handles[7]);
    const float turned = std::atan2(axis.Dot(n.Cross(plane.m_normal)), n.Dot(plane.m_normal));
    EXPECT_NEAR(turned, angles[i] * kOneDegree, 1e-5f) << i;
    EXPECT_NEAR(plane.m_xAxis.Dot(x), 1.0f, 1e-6f);
    EXPECT_NEAR(plane.m_yAxis.Dot(plane.m_xAxis.Cross(plane.m_normal)), 1.0f, 1e-5f);
  }
}

// A plane whose normal is exactly horizontal cannot be updated: a drag that
// keeps it horizontal is undone, the square stays where Set put it.
TEST(CuttingPlane, HorizontalNormalCannotBeUpdated) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  CuttingPlane plane(doc.get(), nullptr);
  ASSERT_TRUE(plane.Set({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true));
  const Vector3f x = plane.m_xAxis, y = plane.m_yAxis, corner = plane.m_handles[0];
  doc->m_mandiblePlane.m_bDirty = false;
  EXPECT_FALSE(plane.Update());
  plane.m_hoverHandle = 5; // midpoints 2 - 0: a vertical axis, the normal stays horizontal
  EXPECT_FALSE(plane.DragHandle(0, 40));
  EXPECT_EQ(plane.m_normal, Vector3f(1, 0, 0));
  EXPECT_EQ(plane.m_xAxis, x);
  EXPECT_EQ(plane.m_yAxis, y);
  EXPECT_EQ(plane.m_handles[0], corner);
  EXPECT_FALSE(doc->m_mandiblePlane.m_bDirty.load());
}
