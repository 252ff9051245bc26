// CuttingPlaneDrawing: the OpenGL side of a cutting plane (plan/CuttingPlane):
// projecting its handles into the main view's window, drawing a defined plane
// as a square outline with, while planes are being adjusted, its handles and
// normal, and drawing the line of a plane still being defined. Everything
// draws into the current (main-view) context with whatever program and
// lighting the caller set; the matrices are the ones the main view saved at
// the end of its previous frame (the document's m_modelviewMatrix,
// m_projectionMatrix, m_viewport). Runs on the user-interface thread with
// the analysis lock held, like every reader of the plan.
#pragma once

#include "plan/CuttingPlane.h"
#include "plan/WindowGeometry.h"

class CuttingPlaneDrawing {
public:
  // Every handle projected with gluProject; m_handleScreen[k] = (int(x),
  // clientRect.bottom - int(y) - clientRect.top): y from the top of the
  // client area, the conversions truncating.
  static void ProjectHandles(CuttingPlane& plane, const WindowRect& clientRect, const double modelview[16],
                             const double projection[16], const int viewport[4]);

  // A defined plane: its handles projected first (with the main view's
  // client rectangle, or the saved viewport when the plane has no view),
  // then a line loop of width 2 through its corners, red when it is the
  // selected plane being adjusted and translucent green otherwise, each
  // vertex with the normal facing the viewer. While cutting planes are
  // adjusted: a sphere of radius 0.01 at every handle (red when hovered,
  // (0, 1, 0.5) otherwise) and a yellow arrow along the normal. Nothing for
  // an undefined plane.
  static void Draw(CuttingPlane& plane);

  // The line of a plane being defined, once both drag points exist: the drag
  // start and end unprojected at depth 0.5 (m_lineEnd takes the end), and a
  // blue line of width 2 from 2 * start - end to end, centred on the start.
  static void DrawDragLine(CuttingPlane& plane);
};
