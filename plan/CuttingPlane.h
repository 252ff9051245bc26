// CuttingPlane: a Step2 cutting plane on the mandible (document member
// m_cuttingPlanes), and the base part of every segment end plane. A plane
// starts undefined (zero normal: a drag line), becomes defined when set, and
// is drawn as a square of m_size with eight handles. Mandible model units.
//
// Copied by value. m_pDoc and m_pView are non-owning back pointers to the
// document and the main view. Every change runs on the user-interface thread
// with the document's analysis lock held once a worker may run; drawing and
// projecting the handles belong to the rendering module.
#pragma once

#include "core/Vector3f.h"
#include "plan/WindowGeometry.h"

class CRZBasicFrameworkDoc;
class PlanView;

class CuttingPlane {
public:
  CuttingPlane(CRZBasicFrameworkDoc* doc, PlanView* view) : m_pDoc(doc), m_pView(view) {}

  // Defines the plane. With a normal of non-zero length: point, normal (kept
  // as given) and x axis. Otherwise from the drag line and the document's
  // viewing direction e: point m_lineStart, normal normalise((m_lineStart -
  // m_lineEnd) x e), x axis e. Unless keepSign, a normal against the
  // lower-border plane's u axis is negated. The x axis is normalised, the y
  // axis is x axis x normal, the handles are rebuilt, the drag points reset,
  // the plane marked defined and the lower-border plane dirty. A drag line
  // along the viewing direction gives no plane: false, nothing changed.
  bool Set(const Vector3f& point, const Vector3f& normal, const Vector3f& xAxis, bool keepSign);
  // Rebuilds the handles after a change, marks the lower-border plane dirty
  // and refits the segment ends fitted to this plane. False, nothing changed,
  // when m_normal.z is exactly 0.
  bool Update();
  // Point, normal and axes as the profile holds them (six decimals), so that the partial surface and the
  // segments it bounds are those of the profile opened again. Set and
  // Update keep the plane so.
  void KeepStoredPrecision();
  // Turns normal and axes by 0.2 degrees per pixel of the larger of dx and
  // dy (dy on a tie) about the axis through the hovered handle's neighbours,
  // then updates; an update that fails puts normal and axes back (false).
  bool DragHandle(int dx, int dy);
  // m_hoverHandle = the first handle within 10 pixels of the window point
  // mouse (y from the top), -1 when none; true on a hit.
  bool HitTestHandle(const WindowPoint& mouse);
  // The square's corners 0-3 and edge midpoints (handles 4-7) from point,
  // axes and size.
  void ComputeHandles();
  // Index of this plane in the document's cutting planes, -1 when it is not
  // one of them (a segment end plane, a plane without document).
  int IndexInDocument() const;

  CRZBasicFrameworkDoc* m_pDoc;
  PlanView* m_pView;
  Vector3f m_point;                // centre of the square
  Vector3f m_normal;               // zero while the plane is a drag line
  WindowPoint m_dragStart{-1, -1}; // (-1, -1): none
  WindowPoint m_dragEnd{-1, -1};
  Vector3f m_lineStart; // surface point picked at the drag start
  Vector3f m_lineEnd;   // drag end unprojected into the scene
  Vector3f m_xAxis;     // unit in-plane x axis
  Vector3f m_yAxis;     // x axis x normal
  float m_size = 0.5f;  // edge of the drawn square
  bool m_bDefined = false;
  Vector3f m_handles[8];         // corners 0-3, then edge midpoints
  WindowPoint m_handleScreen[8]; // y from the top
  int m_hoverHandle = -1;
};
