/*
 * Draws a cutting plane's outline, handles and normal arrow, and the line of a plane still being
 * defined, with the matrices the document saved. Draw first projects the eight handles and stores
 * their window positions in m_handleScreen, then draws the plane. DrawDragLine unprojects the two
 * drag points and stores the end in m_lineEnd. Both take the interaction mode, the selection and
 * the eye direction from the document that the plane points to.
 */
#include "render/CuttingPlaneDrawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>

#include "plan/CRZBasicFrameworkDoc.h"
#include "render/ArrowDrawing.h"

namespace {

struct QuadricDeleter {
  void operator()(GLUquadric* q) const { gluDeleteQuadric(q); }
};

// The main view's client rectangle, or the saved viewport's size without a
// view.
WindowRect ClientRect(const CuttingPlane& plane) {
  if (plane.m_pView) return plane.m_pView->GetClientRect();
  const CRZBasicFrameworkDoc& doc = *plane.m_pDoc;
  return WindowRect{0, 0, doc.m_viewport[2], doc.m_viewport[3]};
}

bool AdjustingPlanes(const CRZBasicFrameworkDoc& doc) {
  // Handles and the arrow show only in cutting-plane mode with the adjust flag exactly 1.
  return doc.m_interactionMode == INTERACTION_DEFINE_CUTTING_PLANE && doc.m_bCuttingPlaneAdjust == 1;
}

} // namespace

void CuttingPlaneDrawing::ProjectHandles(CuttingPlane& plane, const WindowRect& clientRect, const double modelview[16],
                                         const double projection[16], const int viewport[4]) {
  // All eight handles are projected, although only the first four outline the plane.
  for (int k = 0; k < 8; ++k) {
    const Vector3f& h = plane.m_handles[k];
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    gluProject(h.x, h.y, h.z, modelview, projection, viewport, &x, &y, &z);
    // gluProject's y grows upward, and the client rectangle's grows downward. With bottom 600, top
    // 0 and y 150.7, the point gets 600 - 150 - 0 = 450.
    plane.m_handleScreen[k] =
        WindowPoint{static_cast<int>(x), clientRect.bottom - static_cast<int>(y) - clientRect.top};
  }
}

void CuttingPlaneDrawing::Draw(CuttingPlane& plane) {
  // A plane without a document has no matrices to draw with.
  if (!plane.m_bDefined || !plane.m_pDoc) return;
  CRZBasicFrameworkDoc& doc = *plane.m_pDoc;
  ProjectHandles(plane, ClientRect(plane), doc.m_modelviewMatrix, doc.m_projectionMatrix, doc.m_viewport);

  const bool adjusting = AdjustingPlanes(doc);
  glLineWidth(2.0f);
  if (adjusting && doc.GetSelectedCuttingPlane() == &plane)
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
  else
    glColor4f(0.0f, 1.0f, 0.0f, 0.5f);
  // The normal is flipped when it points along the eye direction, so the lit outline faces the
  // viewer.
  const Vector3f n = plane.m_normal.Dot(doc.m_mainEyeDir) > 0.0f ? -plane.m_normal : plane.m_normal;
  glBegin(GL_LINE_LOOP);
  for (int k = 0; k < 4; ++k) {
    glNormal3f(n.x, n.y, n.z);
    glVertex3f(plane.m_handles[k].x, plane.m_handles[k].y, plane.m_handles[k].z);
  }
  glEnd();

  if (!adjusting) return;
  // One quadric serves all eight spheres and is deleted when the block ends.
  std::unique_ptr<GLUquadric, QuadricDeleter> sphere(gluNewQuadric());
  if (sphere) {
    gluQuadricDrawStyle(sphere.get(), GLU_FILL);
    gluQuadricNormals(sphere.get(), GLU_SMOOTH);
    for (int k = 0; k < 8; ++k) {
      // A hover index outside 0..7 colours no sphere red.
      if (k == plane.m_hoverHandle)
        glColor3f(1.0f, 0.0f, 0.0f);
      else
        glColor3f(0.0f, 1.0f, 0.5f);
      glPushMatrix();
      glTranslatef(plane.m_handles[k].x, plane.m_handles[k].y, plane.m_handles[k].z);
      gluSphere(sphere.get(), 0.01, 20, 20);
      glPopMatrix();
    }
  }
  // DrawArrow restores the modelview matrix, so the stack is left as it was.
  DrawArrow(plane.m_point, plane.m_normal, Vector3f(1.0f, 1.0f, 0.0f));
}

void CuttingPlaneDrawing::DrawDragLine(CuttingPlane& plane) {
  // A negative x marks a drag point that is not set yet.
  if (plane.m_dragStart.x < 0 || plane.m_dragEnd.x < 0 || !plane.m_pDoc) return;
  CRZBasicFrameworkDoc& doc = *plane.m_pDoc;
  const int height = ClientRect(plane).Height();
  GLdouble sx = 0.0, sy = 0.0, sz = 0.0, ex = 0.0, ey = 0.0, ez = 0.0;
  // Window y runs downward, so height - y gives GL's upward y. Both points are unprojected at the
  // same window depth, 0.5.
  gluUnProject(plane.m_dragStart.x, height - plane.m_dragStart.y, 0.5, doc.m_modelviewMatrix, doc.m_projectionMatrix,
               doc.m_viewport, &sx, &sy, &sz);
  gluUnProject(plane.m_dragEnd.x, height - plane.m_dragEnd.y, 0.5, doc.m_modelviewMatrix, doc.m_projectionMatrix,
               doc.m_viewport, &ex, &ey, &ez);
  const Vector3f start(static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz));
  plane.m_lineEnd = Vector3f(static_cast<float>(ex), static_cast<float>(ey), static_cast<float>(ez));
  // This mirrors the end about the start: start (1,0,0) and end (3,0,0) give from (-1,0,0), a line
  // centred on the start.
  const Vector3f from = start * 2.0f - plane.m_lineEnd;
  const Vector3f n = -doc.m_mainEyeDir;
  glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
  glLineWidth(2.0f);
  glBegin(GL_LINES);
  glNormal3f(n.x, n.y, n.z);
  glVertex3f(from.x, from.y, from.z);
  glNormal3f(n.x, n.y, n.z);
  glVertex3f(plane.m_lineEnd.x, plane.m_lineEnd.y, plane.m_lineEnd.z);
  glEnd();
}
