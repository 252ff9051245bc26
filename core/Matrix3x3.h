// Matrix3x3: nine floats stored row by row (element 3*i + j is row i,
// column j); points are column vectors multiplied from the left.
//
// The rotation builder writes the transpose of the usual right-handed
// rotation (the layout OpenGL reads column by column), so applied by the
// row-major rule a matrix built for angle a about axis n turns by -a about n.
// Angles are degrees with pi taken as 3.1415, which every stored plan relies
// on.
#pragma once

#include "core/Vector3f.h"

struct Matrix3x3 {
  float m_val[9];

  Matrix3x3(); // identity

  // this * m; both operands unchanged.
  Matrix3x3 Multiply(Matrix3x3 m) const;
  // Overwrites all nine elements; a zero axis gives the identity.
  void SetRotation(float angleDeg, Vector3f axis);
  // Inverts in place; false with the matrix unchanged when det is exactly 0.
  bool Invert();
  // Treats the rows as three vectors and turns each by SetRotation(angle, axis).
  void RotateRows(float angleDeg, Vector3f axis);
  // The matrix applied to v by the row-major rule.
  Vector3f Apply(const Vector3f& v) const;
};
