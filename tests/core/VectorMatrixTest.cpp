/*
 * Tests the Vector3f, Matrix3x3 and Matrix4x4 helpers: normalising a zero vector, rotation
 * conventions and layout, inversion of regular and singular matrices, product order, and the
 * float-to-double round trip.
 */
#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"
#include "core/Vector3f.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Vector3f, NormalizeZeroFailsAndKeepsZero) {
  Vector3f v;
  EXPECT_FALSE(v.Normalize());
  EXPECT_EQ(v, Vector3f(0, 0, 0));
  Vector3f w(3, 0, 4);
  EXPECT_TRUE(w.Normalize());
  EXPECT_FLOAT_EQ(w.x, 0.6f);
  EXPECT_FLOAT_EQ(w.y, 0.0f);
  EXPECT_FLOAT_EQ(w.z, 0.8f);
}

TEST(Matrix3x3, RotationLayoutUsesPiAs3_1415AndTurnsByMinusAngle) {
  Matrix3x3 a, b;
  Vector3f axis(0, 0, 2);
  // The axis (0, 0, 2) gives the same matrix as the unit axis, so the axis is normalised
  // internally without changing the caller's vector.
  a.SetRotation(90, axis);
  b.SetRotation(90, Vector3f(0, 0, 1));
  EXPECT_EQ(axis, Vector3f(0, 0, 2)); // caller's axis untouched
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(a.m_val[i], b.m_val[i]);
  // Worked numbers: theta = 90 * 3.1415 / 180 = 1.57075, whose cosine is about 4.6e-5 rather than
  // 0.
  const float theta = 90.0f * 3.1415f / 180.0f;
  EXPECT_FLOAT_EQ(a.m_val[0], std::cos(theta));
  EXPECT_GT(a.m_val[0], 4e-5f); // not 0: pi is 3.1415
  EXPECT_NEAR(a.m_val[1], 1.0f, 1e-6f);
  EXPECT_NEAR(a.m_val[3], -1.0f, 1e-6f);
  // Apply takes row dot vector, so (1, 0, 0) maps to (m[0], m[3], m[6]), about (0, -1, 0): a turn
  // by minus the angle.
  const Vector3f r = a.Apply(Vector3f(1, 0, 0));
  EXPECT_NEAR(r.x, 0.0f, 1e-4f);
  EXPECT_NEAR(r.y, -1.0f, 1e-6f);
}

TEST(Matrix3x3, ZeroAxisGivesIdentityButNaNAxisDoesNot) {
  Matrix3x3 m;
  m.m_val[4] = 7;
  // A zero axis resets the whole matrix to identity, including the stale 7, while a NaN axis
  // spreads NaN into the result.
  m.SetRotation(33, Vector3f(0, 0, 0));
  EXPECT_EQ(m.m_val[4], 1.0f);
  Matrix4x4 m4;
  m4.m_val[3] = 5;
  m4.SetRotation(33, Vector3f());
  EXPECT_TRUE(m4 == Matrix4x4());
  Matrix3x3 n;
  n.SetRotation(10, Vector3f(NAN, 0, 0));
  EXPECT_TRUE(std::isnan(n.m_val[0]));
}

TEST(Matrix3x3, InvertSingularLeavesMatrixAndInvertsRegular) {
  Matrix3x3 m;
  // A zero row makes the determinant 0, so Invert must return false and leave every element as it
  // was.
  m.m_val[3] = m.m_val[4] = m.m_val[5] = 0; // zero row
  const Matrix3x3 before = m;
  EXPECT_FALSE(m.Invert());
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m_val[i], before.m_val[i]);
  Matrix3x3 id;
  EXPECT_TRUE(id.Invert());
  for (int i = 0; i < 9; ++i) EXPECT_EQ(id.m_val[i], Matrix3x3().m_val[i]);
  Matrix3x3 r;
  r.SetRotation(37, Vector3f(1, 2, 3));
  Matrix3x3 inv = r;
  ASSERT_TRUE(inv.Invert());
  const Matrix3x3 p = r.Multiply(inv);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p.m_val[i], Matrix3x3().m_val[i], 1e-6f);
}

TEST(Matrix3x3, RotateRowsOfIdentityGivesColumnsOfR) {
  Matrix3x3 r;
  r.SetRotation(25, Vector3f(1, 1, 0));
  Matrix3x3 m;
  // Applied to identity, RotateRows gives the transpose of SetRotation's matrix for the same angle
  // and axis.
  m.RotateRows(25, Vector3f(1, 1, 0));
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m.m_val[3 * k + j], r.m_val[3 * j + k]);
}

TEST(Matrix4x4, ProductOrderAndTranslation) {
  Matrix4x4 t;
  // In row-major storage, element 3 is the x translation in the last column of the first row.
  t.m_val[3] = 1; // translate by (1, 0, 0)
  Matrix4x4 r;
  r.SetRotation(90, Vector3f(0, 0, 1));
  const Vector3f o;
  // R.Multiply(T): T first, then R, so the translation turns too.
  const Vector3f rt = r.Multiply(t).TransformPoint(o);
  EXPECT_NEAR(rt.x, 0.0f, 1e-4f);
  EXPECT_NEAR(rt.y, -1.0f, 1e-6f);
  // T applied after R: the origin stays put under the rotation and then moves to (1, 0, 0).
  const Vector3f tr = t.Multiply(r).TransformPoint(o);
  EXPECT_FLOAT_EQ(tr.x, 1.0f);
  EXPECT_FLOAT_EQ(tr.y, 0.0f);
  // Add works element by element, so diagonal and translation entries each double.
  const Matrix4x4 sum = t.Add(t);
  EXPECT_EQ(sum.m_val[3], 2.0f);
  EXPECT_EQ(sum.m_val[0], 2.0f);
}

TEST(Matrix4x4, InvertGeneralAndSingular) {
  Matrix4x4 m;
  // An affine matrix whose last row is 0 0 0 1, with a nonzero determinant.
  const float vals[16] = {2, 0.5f, 0, 3, 0.1f, 1.5f, -0.2f, -1, 0, 0.3f, 0.9f, 2, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) m.m_val[i] = vals[i];
  Matrix4x4 inv = m;
  ASSERT_TRUE(inv.Invert());
  const Matrix4x4 p = m.Multiply(inv);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(p.m_val[i], Matrix4x4().m_val[i], 1e-5f) << i;
  Matrix4x4 s = m;
  // Zeroing the second row makes the matrix singular.
  s.m_val[4] = s.m_val[5] = s.m_val[6] = s.m_val[7] = 0;
  const Matrix4x4 before = s;
  EXPECT_FALSE(s.Invert());
  EXPECT_TRUE(s == before);
  Matrix4x4 id;
  EXPECT_TRUE(id.Invert());
  EXPECT_TRUE(id == Matrix4x4());
}

TEST(Matrix4x4, DoublesRoundTripInStorageOrder) {
  double in[16], out[16];
  // Storage is float, so each value comes back rounded to float precision, in the same index
  // order.
  for (int i = 0; i < 16; ++i) in[i] = 0.1 * i + 1e-9;
  Matrix4x4 m;
  m.SetFromDoubles(in);
  EXPECT_TRUE(m.GetDoubles(out));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], static_cast<double>(static_cast<float>(in[i])));
}
