/*
 * Tests Trackball, which turns mouse drags into a rotation quaternion (w, x, y, z) and a 4x4
 * double matrix. The helpers set the public fields directly in place of press and release
 * handling. Pressed fakes a 400 by 400 view with a press at (100, 100). Release finishes a drag
 * and copies the current quaternion into the start quaternion, which the next drag builds on.
 */
#include "core/Trackball.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectIdentity(const double m[16]) {
  // Indices divisible by 5 (0, 5, 10 and 15) are the diagonal of a 4x4 array.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0 : 0.0) << "element " << i;
}

void ExpectQuat(const double q[4], double w, double x, double y, double z) {
  EXPECT_NEAR(q[0], w, 1e-12);
  EXPECT_NEAR(q[1], x, 1e-12);
  EXPECT_NEAR(q[2], y, 1e-12);
  EXPECT_NEAR(q[3], z, 1e-12);
}

// A 400 x 400 view with a drag begun at (100, 100).
Trackball Pressed() {
  Trackball t;
  t.m_invWidth = 1.0 / 400;
  t.m_invHeight = 1.0 / 400;
  t.m_lastX = 100;
  t.m_lastY = 100;
  t.m_bDragging = 1;
  return t;
}

void Release(Trackball& t, int x, int y) {
  t.Drag(x, y);
  // Without this copy, the next drag would start again from the old start rotation and lose this
  // one.
  for (int i = 0; i < 4; ++i) t.m_startQuat[i] = t.m_curQuat[i];
  t.m_bDragging = 0;
}

} // namespace

TEST(Trackball, StartsAndResetsToIdentity) {
  Trackball t;
  ExpectIdentity(t.m_matrix);
  ExpectQuat(t.m_curQuat, 1, 0, 0, 0);
  EXPECT_EQ(t.m_bDragging, 0);
  EXPECT_FALSE(t.m_bSizeInitialised);
  EXPECT_EQ(t.m_invWidth, 0.0);

  t = Pressed();
  Release(t, 150, 170);
  t.m_bDragging = 1;
  t.Reset();
  EXPECT_EQ(t.m_bDragging, 0);
  ExpectQuat(t.m_startQuat, 1, 0, 0, 0);
  ExpectQuat(t.m_curQuat, 1, 0, 0, 0);
  ExpectIdentity(t.m_matrix);
}

TEST(Trackball, DragChangesNothingWhenIdleOrAtStartPoint) {
  Trackball t = Pressed();
  t.m_bDragging = 0;
  t.Drag(300, 250);
  ExpectQuat(t.m_curQuat, 1, 0, 0, 0);
  ExpectIdentity(t.m_matrix);
  t.m_bDragging = 1;
  t.Drag(100, 100);
  ExpectQuat(t.m_curQuat, 1, 0, 0, 0);
  ExpectIdentity(t.m_matrix);
}

TEST(Trackball, HalfWidthToTheRightIsHalfTurnAboutZ) {
  Trackball t = Pressed();
  // Worked numbers: 200 pixels times 1/400 gives half a view width, which is a turn of pi about z,
  // so the quaternion is (0, 0, 0, 1).
  t.Drag(300, 100);
  ExpectQuat(t.m_curQuat, std::cos(M_PI / 2), 0, 0, std::sin(M_PI / 2));
  EXPECT_NEAR(t.m_matrix[0], -1.0, 1e-12);
  EXPECT_NEAR(t.m_matrix[5], -1.0, 1e-12);
  EXPECT_NEAR(t.m_matrix[10], 1.0, 1e-12);
  // Measured from the press point, which stays.
  EXPECT_EQ(t.m_lastX, 100);
  EXPECT_EQ(t.m_lastY, 100);
  ExpectQuat(t.m_startQuat, 1, 0, 0, 0);
}

TEST(Trackball, QuarterTurnMatrixIsColumnMajor) {
  Trackball t = Pressed();
  t.Drag(200, 100); // quarter turn about z
  // Column 0 is the image of x: (0, 1, 0), as OpenGL reads the array.
  EXPECT_NEAR(t.m_matrix[0], 0.0, 1e-12);
  EXPECT_NEAR(t.m_matrix[1], 1.0, 1e-12);
  EXPECT_NEAR(t.m_matrix[4], -1.0, 1e-12);
  // Drag measures from the press point and the start quaternion, so this replaces the earlier
  // quarter turn about z instead of adding to it.
  t.Drag(100, 200); // quarter turn about x instead
  const double h = std::sqrt(0.5);
  ExpectQuat(t.m_curQuat, h, h, 0, 0);
  EXPECT_NEAR(t.m_matrix[6], 1.0, 1e-12);
  EXPECT_NEAR(t.m_matrix[9], -1.0, 1e-12);
}

TEST(Trackball, DraggingBackToThePressPointRestoresTheStart) {
  Trackball t = Pressed();
  t.Drag(180, 40);
  t.Drag(100, 100);
  ExpectQuat(t.m_curQuat, 1, 0, 0, 0);
  ExpectIdentity(t.m_matrix);
}

TEST(Trackball, ConsecutiveDragsCompose) {
  Trackball t = Pressed();
  Release(t, 200, 100); // quarter turn about z
  t.m_lastX = 50;
  t.m_lastY = 50;
  t.m_bDragging = 1;
  // This drag is composed onto the start quaternion saved by Release, so the new turn is applied
  // after the old one.
  t.Drag(50, 150); // then a quarter turn about x, applied after
  // (h, h, 0, 0) x (h, 0, 0, h)
  ExpectQuat(t.m_curQuat, 0.5, 0.5, -0.5, 0.5);
  ExpectQuat(t.m_startQuat, std::sqrt(0.5), 0, 0, std::sqrt(0.5));
}
