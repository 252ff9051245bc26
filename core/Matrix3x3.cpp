/*
 * Builds, chains, inverts and applies 3x3 row-major matrices. Only SetRotation fills a matrix from
 * an angle, and RotateRows reuses it by building a separate rotation and turning each stored row
 * with it. Invert and SetRotation overwrite in place; Multiply and Apply leave their operands
 * alone.
 */
#include "core/Matrix3x3.h"

#include <cmath>

Matrix3x3::Matrix3x3() : m_val{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

Matrix3x3 Matrix3x3::Multiply(Matrix3x3 m) const {
  Matrix3x3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m_val[3 * i + j] =
          m_val[3 * i] * m.m_val[j] + m_val[3 * i + 1] * m.m_val[3 + j] + m_val[3 * i + 2] * m.m_val[6 + j];
  return r;
}

void Matrix3x3::SetRotation(float angleDeg, Vector3f axis) {
  const float theta = angleDeg * 3.1415f / 180.0f;
  const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  if (len == 0.0f) {
    *this = Matrix3x3();
    return;
  }
  axis.Normalize();
  const float x = axis.x, y = axis.y, z = axis.z;
  const float c = std::cos(theta), s = std::sin(theta), t = 1.0f - c;
  // Worked case: axis (0,0,1) at 90 degrees gives c about 0 and s 1, so m_val[1] is 1 and m_val[3]
  // is -1; Apply((1,0,0)) then yields about (0,-1,0), a turn of -90 degrees about z.
  m_val[0] = x * x * t + c;
  m_val[1] = x * y * t + z * s;
  m_val[2] = x * z * t - y * s;
  m_val[3] = x * y * t - z * s;
  m_val[4] = y * y * t + c;
  m_val[5] = y * z * t + x * s;
  m_val[6] = x * z * t + y * s;
  m_val[7] = y * z * t - x * s;
  m_val[8] = z * z * t + c;
}

bool Matrix3x3::Invert() {
  const float* m = m_val;
  // Cofactor expansion along the first column; only an exact zero is refused, so a nearly singular
  // matrix still inverts into very large values.
  const float det =
      m[3] * (m[2] * m[7] - m[1] * m[8]) + m[0] * (m[4] * m[8] - m[5] * m[7]) + m[6] * (m[1] * m[5] - m[2] * m[4]);
  if (det == 0.0f) return false;
  float r[9];
  // The adjugate over det is built in a temporary so that every old element stays readable until
  // all nine results exist.
  r[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  r[3] = (m[6] * m[5] - m[3] * m[8]) / det;
  r[4] = (m[0] * m[8] - m[6] * m[2]) / det;
  r[5] = (m[3] * m[2] - m[0] * m[5]) / det;
  r[6] = (m[3] * m[7] - m[6] * m[4]) / det;
  r[7] = (m[6] * m[1] - m[0] * m[7]) / det;
  r[8] = (m[0] * m[4] - m[3] * m[1]) / det;
  for (int i = 0; i < 9; ++i) m_val[i] = r[i];
  return true;
}

void Matrix3x3::RotateRows(float angleDeg, Vector3f axis) {
  Matrix3x3 rot;
  rot.SetRotation(angleDeg, axis);
  for (int row = 0; row < 3; ++row) {
    // The old row is copied first because each new element needs all three old values.
    const float r0 = m_val[3 * row], r1 = m_val[3 * row + 1], r2 = m_val[3 * row + 2];
    for (int k = 0; k < 3; ++k)
      m_val[3 * row + k] = rot.m_val[3 * k] * r0 + rot.m_val[3 * k + 1] * r1 + rot.m_val[3 * k + 2] * r2;
  }
}

Vector3f Matrix3x3::Apply(const Vector3f& v) const {
  return Vector3f(m_val[0] * v.x + m_val[1] * v.y + m_val[2] * v.z, m_val[3] * v.x + m_val[4] * v.y + m_val[5] * v.z,
                  m_val[6] * v.x + m_val[7] * v.y + m_val[8] * v.z);
}
