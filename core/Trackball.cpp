/*
 * Turns pointer offsets into a rotation: the constructor and Reset start from the identity
 * quaternion, and Drag composes the drag rotation onto m_startQuat and rebuilds m_matrix from
 * m_curQuat through QuatToMatrix, so m_matrix matches m_curQuat after each of them.
 */
#include "core/Trackball.h"

#include <cmath>

Trackball::Trackball()
    : m_lastX(0), m_lastY(0), m_invWidth(0.0),
      m_invHeight(0.0), m_startQuat{1, 0, 0, 0}, m_curQuat{1, 0, 0, 0}, m_matrix{}, m_bDragging(0),
      m_bSizeInitialised(false) {
  QuatToMatrix(m_curQuat, m_matrix);
}

void Trackball::QuatToMatrix(const double q[4], double out[16]) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  out[0] = 1.0 - 2.0 * y * y - 2.0 * z * z;
  out[1] = 2.0 * x * y + 2.0 * w * z;
  out[2] = 2.0 * x * z - 2.0 * w * y;
  out[3] = 0.0;
  out[4] = 2.0 * x * y - 2.0 * w * z;
  out[5] = 1.0 - 2.0 * x * x - 2.0 * z * z;
  out[6] = 2.0 * y * z + 2.0 * w * x;
  out[7] = 0.0;
  out[8] = 2.0 * x * z + 2.0 * w * y;
  out[9] = 2.0 * y * z - 2.0 * w * x;
  out[10] = 1.0 - 2.0 * x * x - 2.0 * y * y;
  out[11] = 0.0;
  out[12] = 0.0;
  out[13] = 0.0;
  out[14] = 0.0;
  out[15] = 1.0;
}

void Trackball::Reset() {
  m_bDragging = 0;
  m_startQuat[0] = m_curQuat[0] = 1.0;
  for (int i = 1; i < 4; ++i) m_startQuat[i] = m_curQuat[i] = 0.0;
  QuatToMatrix(m_startQuat, m_matrix);
}

void Trackball::Drag(int x, int y) {
  if (m_bDragging == 0) return;
  const double a = (static_cast<double>(x) - m_lastX) * m_invWidth;
  const double b = (static_cast<double>(y) - m_lastY) * m_invHeight;
  const double len = std::sqrt(a * a + b * b);
  if (len == 0.0) {
    // Back at the press point the drag rotation is the identity (the formula
    // below divides by len), so the orientation is the one the drag began
    // from, not what the last move left.
    for (int i = 0; i < 4; ++i) m_curQuat[i] = m_startQuat[i];
    QuatToMatrix(m_curQuat, m_matrix);
    return;
  }

  // The turn angle is len full turns, so the quaternion uses half of len·2π; for example, a drag
  // of half the width (a = 0.5, b = 0) gives half = π/2, s = 2, c = 0 and the quaternion (0, 0, 0,
  // 1), a half turn about z.
  const double half = len * 6.283185307179586 * 0.5;
  const double s = std::sin(half) / len;
  const double c = std::cos(half);
  // Dividing sin(half) by len makes (b, 0, a)/len the unit axis.
  const double w1 = c, x1 = s * b, y1 = 0.0, z1 = s * a;
  const double w2 = m_startQuat[0], x2 = m_startQuat[1], y2 = m_startQuat[2], z2 = m_startQuat[3];
  // Hamilton product of the drag quaternion times m_startQuat, so the drag rotation comes after
  // the start orientation.
  m_curQuat[0] = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
  m_curQuat[1] = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
  m_curQuat[2] = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
  m_curQuat[3] = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
  QuatToMatrix(m_curQuat, m_matrix);
}
