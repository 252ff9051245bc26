// CuttingPlane: a Step2 cutting plane on the mandible (document member
// m_cuttingPlanes), and the base part of every segment end plane. A plane
// starts undefined (zero normal: a drag line), becomes defined when set, and
// is drawn as a square of m_size with eight handles. Mandible model units.
//
// Copied by value. m_pDoc and m_pView are non-owning back pointers to the
// document and the main view.
#pragma once

#include "core/Vector3f.h"
#include "plan/WindowGeometry.h"

class CRZBasicFrameworkDoc;
class PlanView;

class CuttingPlane {
public:
  CuttingPlane(CRZBasicFrameworkDoc* doc, PlanView* view) : m_pDoc(doc), m_pView(view) {}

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
