// Matrix4x4: sixteen floats stored row by row (element 4*i + j is row i,
// column j). An affine matrix keeps its linear part in elements 0-2, 4-6,
// 8-10 and its translation in 3, 7, 11; its fourth row is 0 0 0 1.
//
// Exchange with OpenGL copies the sixteen values in storage order without
// transposing (GetDoubles / SetFromDoubles); OpenGL therefore applies the
// transpose of the row-major reading.
#pragma once

#include "core/Matrix3x3.h"
#include "core/Vector3f.h"

struct Matrix4x4 {
  float m_val[16];

  Matrix4x4(); // identity

  void SetIdentity();
  // Element by element this + m.
  Matrix4x4 Add(const Matrix4x4& m) const;
  // this * m: applied to a point, m first, then this.
  Matrix4x4 Multiply(const Matrix4x4& m) const;
  // The 3x3 rotation of Matrix3x3::SetRotation in the linear block, no
  // translation; a zero axis gives the identity.
  void SetRotation(float angleDeg, Vector3f axis);
  // General inverse by cofactors, in place; false with the matrix unchanged
  // when the determinant is exactly 0.
  bool Invert();
  Matrix4x4& SetFromDoubles(const double values[16]);
  bool GetDoubles(double values[16]) const;

  // p' = upper 3x4 part applied to p (the row-major affine rule).
  Vector3f TransformPoint(const Vector3f& p) const;
  // Linear part only (directions).
  Vector3f TransformDirection(const Vector3f& d) const;
  bool operator==(const Matrix4x4& m) const;
};
