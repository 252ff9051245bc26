/*
 * Implements the 4x4 row-major operations. Inversion gathers a full cofactor table from a local
 * minor helper before touching the matrix, and rotation embeds a Matrix3x3 block into an identity.
 * Points and directions are transformed by the upper three rows only.
 */
#include "core/Matrix4x4.h"

Matrix4x4::Matrix4x4() { SetIdentity(); }

void Matrix4x4::SetIdentity() {
  // i % 5 == 0 picks 0, 5, 10 and 15, the diagonal of a four-wide row-major layout.
  for (int i = 0; i < 16; ++i) m_val[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

Matrix4x4 Matrix4x4::Add(const Matrix4x4& m) const {
  Matrix4x4 r;
  for (int i = 0; i < 16; ++i) r.m_val[i] = m_val[i] + m.m_val[i];
  return r;
}

Matrix4x4 Matrix4x4::Multiply(const Matrix4x4& m) const {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m_val[4 * i + j] = m_val[4 * i] * m.m_val[j] + m_val[4 * i + 1] * m.m_val[4 + j] +
                           m_val[4 * i + 2] * m.m_val[8 + j] + m_val[4 * i + 3] * m.m_val[12 + j];
  return r;
}

void Matrix4x4::SetRotation(float angleDeg, Vector3f axis) {
  Matrix3x3 r;
  r.SetRotation(angleDeg, axis);
  // Resetting first clears the translation and the fourth row and column, so the rotation block is
  // all that remains.
  SetIdentity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m_val[4 * i + j] = r.m_val[3 * i + j];
}

namespace {

// Determinant of the 3x3 minor of a (row-major 4x4) without row r and column c.
float Minor(const float* a, int r, int c) {
  // The nine kept elements are gathered in row order; for r = 0 and c = 0 they are 5, 6, 7, 9, 10,
  // 11, 13, 14, 15.
  float m[9];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j) {
      if (j == c) continue;
      m[k++] = a[4 * i + j];
    }
  }
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

} // namespace

bool Matrix4x4::Invert() {
  float cof[16]; // cof[4*i+j] = cofactor of element (i, j)
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float minor = Minor(m_val, i, j);
      // The sign follows (-1)^(i+j), a checkerboard starting with plus at (0,0).
      cof[4 * i + j] = ((i + j) % 2 == 0) ? minor : -minor;
    }
  // Expansion along the first column.
  const float det = m_val[0] * cof[0] + m_val[4] * cof[4] + m_val[8] * cof[8] + m_val[12] * cof[12];
  // The return comes before any write, so a singular matrix is left unchanged.
  if (det == 0.0f) return false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m_val[4 * i + j] = cof[4 * j + i] / det;
  return true;
}

Matrix4x4& Matrix4x4::SetFromDoubles(const double values[16]) {
  for (int i = 0; i < 16; ++i) m_val[i] = static_cast<float>(values[i]);
  return *this;
}

bool Matrix4x4::GetDoubles(double values[16]) const {
  for (int i = 0; i < 16; ++i) values[i] = static_cast<double>(m_val[i]);
  return true;
}

Vector3f Matrix4x4::TransformPoint(const Vector3f& p) const {
  // The point is taken with w = 1; the fourth row is never read, so no perspective division takes
  // place.
  return Vector3f(m_val[0] * p.x + m_val[1] * p.y + m_val[2] * p.z + m_val[3],
                  m_val[4] * p.x + m_val[5] * p.y + m_val[6] * p.z + m_val[7],
                  m_val[8] * p.x + m_val[9] * p.y + m_val[10] * p.z + m_val[11]);
}

Vector3f Matrix4x4::TransformDirection(const Vector3f& d) const {
  return Vector3f(m_val[0] * d.x + m_val[1] * d.y + m_val[2] * d.z, m_val[4] * d.x + m_val[5] * d.y + m_val[6] * d.z,
                  m_val[8] * d.x + m_val[9] * d.y + m_val[10] * d.z);
}

bool Matrix4x4::operator==(const Matrix4x4& m) const {
  for (int i = 0; i < 16; ++i)
    if (m_val[i] != m.m_val[i]) return false;
  return true;
}
