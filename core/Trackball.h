// Trackball: turns mouse drags in a 3-D view into a rotation, kept as a unit
// quaternion (w, x, y, z) and as the matching rotation matrix in OpenGL's
// column-major element order, ready for glMultMatrixd. The document owns one
// per 3-D view; the views drive it on the user-interface thread and write
// its fields directly:
//   size change: m_invWidth = 1/width, m_invHeight = 1/height (pixels);
//   press:       m_lastX, m_lastY = point, m_bDragging = 1;
//   move:        Drag(point);
//   release:     Drag(point), m_startQuat = m_curQuat, m_bDragging = 0.
#pragma once

class Trackball {
public:
  Trackball();

  // m_matrix-layout rotation matrix of the quaternion q = (w, x, y, z), used
  // as given (not normalised): the usual right-handed rotation stored column
  // by column.
  static void QuatToMatrix(const double q[4], double out[16]);

  // Not dragging, identity orientation and matrix.
  void Reset();

  // While dragging: m_curQuat = drag rotation from (m_lastX, m_lastY) to
  // (x, y), applied after m_startQuat; m_matrix follows. A drag across the
  // whole width or height is one full turn; horizontal drags turn about z,
  // vertical drags about x. Does nothing when not dragging; back at the
  // press point the orientation is m_startQuat again. Never changes m_lastX,
  // m_lastY or m_startQuat.
  void Drag(int x, int y);

  int m_lastX;
  int m_lastY;
  double m_invWidth;
  double m_invHeight;
  double m_startQuat[4];
  double m_curQuat[4];
  double m_matrix[16];
  int m_bDragging;
  // Set by the fibula view after it has reset the trackball on its first resize.
  bool m_bSizeInitialised;
};
