/*
 * Keeps a cutting plane's frame and its eight handles in step. Set and DragHandle change the
 * point, normal or axes; the frame is then rounded to the stored precision and the handles are
 * rebuilt. Update also refits any segment end plane whose m_fitCutPlane equals this plane's index
 * in the document. Every successful change marks the document's lower-border plane dirty.
 */
#include "plan/CuttingPlane.h"

#include <cstdint>
#include <cstdlib>

#include "core/Matrix3x3.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/StoredPrecision.h"
#include "plan/PlanGeometry.h"

bool CuttingPlane::Set(const Vector3f& point, const Vector3f& normal, const Vector3f& xAxis, bool keepSign) {
  Vector3f p = point, n = normal, x = xAxis;
  // A zero normal means the plane is still a drag line, so the plane is built from that line and
  // the viewing direction.
  if (normal.Length() == 0.0f) {
    const Vector3f e = m_pDoc ? m_pDoc->m_mainEyeDir : Vector3f(0.0f, 1.0f, 0.0f);
    p = m_lineStart;
    n = Normalized((m_lineStart - m_lineEnd).Cross(e));
    x = e;
    // A line along the viewing direction spans no plane.
    if (n.Length() == 0.0f) return false;
  }
  // Turns the normal toward the lower-border plane's u axis, so the plane faces the same way
  // whichever direction it was dragged.
  if (!keepSign && m_pDoc && n.Dot(m_pDoc->m_mandiblePlane.m_uAxis) < 0.0f) n = -n;
  m_point = p;
  m_normal = n;
  m_xAxis = Normalized(x);
  m_yAxis = m_xAxis.Cross(m_normal);
  KeepStoredPrecision();
  ComputeHandles();
  m_dragStart = m_dragEnd = WindowPoint{-1, -1};
  m_bDefined = true;
  if (m_pDoc) m_pDoc->m_mandiblePlane.m_bDirty = true;
  return true;
}

void CuttingPlane::KeepStoredPrecision() {
  // A unit normal stored with six decimals reads back unit to that
  // precision, and as stored.
  m_point = AsStoredVector(m_point);
  m_normal = AsStoredVector(m_normal);
  m_xAxis = AsStoredVector(m_xAxis);
  m_yAxis = AsStoredVector(m_yAxis);
}

void CuttingPlane::ComputeHandles() {
  const float s = m_size, h = m_size / 2.0f;
  Vector3f* c = m_handles;
  // Example: with size 0.5, corners 0 to 3 sit at (-0.25, 0.25), (0.25, 0.25), (0.25, -0.25) and
  // (-0.25, -0.25) in x and y axis units from the point. Handle 4 + k is the midpoint of corners k
  // and k + 1.
  c[0] = m_point - m_xAxis * h + m_yAxis * h;
  c[1] = c[0] + m_xAxis * s;
  c[2] = c[1] - m_yAxis * s;
  c[3] = c[2] - m_xAxis * s;
  for (int k = 0; k < 4; ++k) c[4 + k] = (c[k] + c[(k + 1) % 4]) / 2.0f;
}

int CuttingPlane::IndexInDocument() const {
  if (!m_pDoc) return -1;
  const auto& planes = m_pDoc->m_cuttingPlanes;
  for (size_t i = 0; i < planes.size(); ++i)
    if (&planes[i] == this) return static_cast<int>(i);
  return -1;
}

bool CuttingPlane::Update() {
  if (m_normal.z == 0.0f) return false;
  KeepStoredPrecision();
  ComputeHandles();
  if (!m_pDoc) return true;
  m_pDoc->m_mandiblePlane.m_bDirty = true;
  const int self = IndexInDocument();
  if (self < 0) return true;
  // The fit moves only end planes; the segment list keeps its size.
  for (size_t i = 0; i < m_pDoc->m_segments.size(); ++i) {
    const FibulaSegment& segment = m_pDoc->m_segments[i];
    for (size_t k = 0; k < segment.m_endPlanes.size(); ++k)
      if (segment.m_endPlanes[k].m_fitCutPlane == self)
        m_pDoc->FitEndPlaneToCuttingPlane(static_cast<int>(i), static_cast<int>(k));
  }
  return true;
}

bool CuttingPlane::HitTestHandle(const WindowPoint& mouse) {
  m_hoverHandle = -1;
  for (int k = 0; k < 8; ++k) {
    const int64_t dx = int64_t{mouse.x} - m_handleScreen[k].x;
    const int64_t dy = int64_t{mouse.y} - m_handleScreen[k].y;
    // A squared distance under 100 means within 10 pixels. The lowest-numbered handle in range
    // wins, not the nearest one.
    if (static_cast<float>(dx * dx + dy * dy) < 100.0f) {
      m_hoverHandle = k;
      return true;
    }
  }
  return false;
}

bool CuttingPlane::DragHandle(int dx, int dy) {
  // Handles 0-3 turn about the diagonal through their neighbouring corners,
  // handles 4-7 about the line through the neighbouring edge midpoints.
  static const int kNeighbours[8][2] = {{1, 3}, {2, 0}, {3, 1}, {0, 2}, {5, 7}, {6, 4}, {7, 5}, {4, 6}};
  Vector3f p, q;
  if (m_hoverHandle >= 0 && m_hoverHandle < 8) {
    p = m_handles[kNeighbours[m_hoverHandle][0]];
    q = m_handles[kNeighbours[m_hoverHandle][1]];
  }
  // Example: dx = 3 and dy = -5 give delta -5 and phi -1 degree.
  const int delta = std::abs(dy) < std::abs(dx) ? dx : dy;
  const float phi = 0.2f * static_cast<float>(delta);
  Matrix3x3 r;
  r.SetRotation(phi, q - p);
  const Vector3f n = m_normal, x = m_xAxis, y = m_yAxis;
  m_normal = r.Apply(n);
  m_xAxis = r.Apply(x);
  m_yAxis = r.Apply(y);
  if (!Update()) {
    m_normal = n;
    m_xAxis = x;
    m_yAxis = y;
    return false;
  }
  return true;
}
