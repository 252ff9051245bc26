/*
 * Fits the lower-border plane to picked points and keeps it clipped to the unit volume box. Every
 * change of normal or centre goes through ClipToVolume. That call rebuilds the corners, midpoints,
 * centre and axes only when all four vertical box edges meet the plane near the case. When it
 * fails, the caller puts back the previous normal and centre.
 */
#include "plan/MandiblePlane.h"

#include <cstdint>

#include "core/Matrix3x3.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"
#include "plan/StoredPrecision.h"
#include "platform/UserInterface.h"

namespace {

const char* const kFitFailed = "Compute ManPlane Failed.";

// x, y of the unit box's vertical edges through corners 0-3.
const float kEdgeX[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
const float kEdgeY[4] = {0.5f, -0.5f, -0.5f, 0.5f};

} // namespace

void MandiblePlane::Report(const char* text) const {
  if (m_pDoc)
    m_pDoc->ShowMessage(text);
  else
    platform::UI().ShowMessage(text);
}

bool MandiblePlane::FitToPoints(const Vector3f& reference) {
  m_bDefined = false;
  if (m_points.size() < 4) {
    Report(kFitFailed);
    return false;
  }
  const Vector3f oldNormal = m_normal, oldCentre = m_centre;
  m_bPicking = false;

  const Vector3f& p0 = m_points[0];
  const Vector3f& p1 = m_points[1];
  const Vector3f& p2 = m_points[2];
  const Vector3f& p3 = m_points[3];
  // Only the first four points shape the normal. The normals of triangles p0 p1 p2 and p1 p2 p3,
  // each turned toward reference, are averaged. The centre below uses all the points.
  Vector3f e1 = Normalized((p1 - p0).Cross(p2 - p1));
  if (e1.Dot(reference - p1) < 0.0f) e1 = -e1;
  Vector3f e2 = Normalized((p2 - p1).Cross(p3 - p2));
  if (e2.Dot(reference - p1) < 0.0f) e2 = -e2;
  Vector3f normal = Normalized(e1 + e2);

  Vector3f sum;
  for (const Vector3f& p : m_points) sum += p;
  const Vector3f centre = sum / static_cast<float>(m_points.size());
  if (normal.Dot(reference - centre) < 0.0f) normal = -normal;

  m_normal = normal;
  m_centre = centre;
  // When this fails, m_bDefined stays false, as it was set at the start of the fit.
  if (!ClipToVolume()) {
    // Points that span no usable plane: nothing is defined, picking goes on.
    m_normal = oldNormal;
    m_centre = oldCentre;
    m_bPicking = true;
    Report(kFitFailed);
    return false;
  }
  return true;
}

bool MandiblePlane::ClipToVolume() {
  // A normal with z equal to 0 gives a plane parallel to the vertical edges, so it cannot cross
  // them at single points.
  if (m_normal.z == 0.0f) return false;
  Vector3f corners[4];
  for (int k = 0; k < 4; ++k) {
    const Vector3f a(kEdgeX[k], kEdgeY[k], -0.5f), b(kEdgeX[k], kEdgeY[k], 0.5f);
    if (!IntersectLinePlane(m_normal, m_centre, a, b, corners[k]) || !IsNearCase(corners[k])) return false;
  }
  for (int k = 0; k < 4; ++k) {
    m_corners[k] = corners[k];
    m_midpoints[k] = (corners[k] + corners[(k + 1) % 4]) / 2.0f;
  }
  // The centre moves to the mean of the clipped corners, so it lies on the plane inside the box.
  m_centre = (corners[0] + corners[1] + corners[2] + corners[3]) / 4.0f;
  m_bDirty = true;
  m_bDefined = true;
  const Vector3f& n = m_normal;
  // u is perpendicular to both n and the x axis. For n = (0, 0, 1), u = (0, -1, 0) and v = n x u =
  // (1, 0, 0).
  m_uAxis = Vector3f(0.0f, -n.z, n.y);
  m_vAxis = n.Cross(m_uAxis);
  return true;
}

void MandiblePlane::KeepStoredPrecision() {
  if (!m_bDefined.load()) return;
  for (Vector3f& p : m_points) p = AsStoredVector(p);
  const Vector3f normal = AsStoredNormal(m_normal), centre = AsStoredVector(m_centre);
  // There is nothing to redo when rounding changed neither the normal nor the centre.
  if (normal == m_normal && centre == m_centre) return;
  const Vector3f oldNormal = m_normal, oldCentre = m_centre;
  m_normal = normal;
  m_centre = centre;
  if (ClipToVolume()) {
    KeepStored(m_centre, centre);
  } else {
    m_normal = oldNormal;
    m_centre = oldCentre;
  }
}

void MandiblePlane::HitTestHandle(const WindowPoint& mouse) {
  m_selectedHandle = -1;
  float best = 10000.0f;
  for (int k = 0; k < 8; ++k) {
    const int64_t dx = int64_t{mouse.x} - m_handleScreen[k].x;
    const int64_t dy = int64_t{mouse.y} - m_handleScreen[k].y;
    const float d = static_cast<float>(dx * dx + dy * dy);
    // Unlike a cutting plane, the nearest handle within 10 pixels wins here.
    if (d < 100.0f && d < best) {
      m_selectedHandle = k;
      best = d;
    }
  }
}

bool MandiblePlane::DragHandle(const Vector3f& viewAxis, int dy) {
  // The turn axis runs through the two neighbours of the dragged handle.
  static const int kNeighbours[8][2] = {{1, 3}, {2, 0}, {3, 1}, {0, 2}, {1, 3}, {2, 0}, {3, 1}, {0, 2}};
  Vector3f p, q;
  const int h = m_selectedHandle;
  if (h >= 0 && h < 8) {
    const Vector3f* points = h < 4 ? m_corners : m_midpoints;
    p = points[kNeighbours[h][0]];
    q = points[kNeighbours[h][1]];
  }
  float phi = 0.1f * static_cast<float>(dy);
  if (viewAxis.z < 0.0f) phi = -phi;
  Matrix3x3 r;
  r.SetRotation(phi, q - p);
  const Vector3f old = m_normal;
  m_normal = r.Apply(m_normal);
  // ClipToVolume writes nothing until all four corners pass, so putting back the normal restores
  // the whole plane.
  if (!ClipToVolume()) {
    m_normal = old;
    return false;
  }
  return true;
}
