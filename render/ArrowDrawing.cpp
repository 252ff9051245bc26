/*
 * Draws arrows with immediate-mode OpenGL and GLU. DrawArrow moves and turns the modelview matrix
 * so that +y points along the direction, then DrawArrowShape builds the tube and the cone there.
 */
#include "render/ArrowDrawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct QuadricDeleter {
  void operator()(GLUquadric* q) const { gluDeleteQuadric(q); }
};

} // namespace

void DrawArrowShape(float r, float length) {
  glBegin(GL_QUAD_STRIP);
  // Even i from 0 to 12 gives angles 0, 60, …, 360 degrees: seven vertex pairs, the last one
  // closing the six sides.
  for (int i = 0; i <= 12; i += 2) {
    const float c = static_cast<float>(i) * 3.1415f / 6.0f;
    glNormal3f(std::cos(c), 0.0f, std::sin(c));
    glVertex3f(r * std::cos(c), 0.0f, r * std::sin(c));
    glVertex3f(r * std::cos(c), length, r * std::sin(c));
  }
  glEnd();
  glTranslatef(0.0f, length, 0.0f);
  // Turning -90 degrees about x takes GLU's cylinder axis +z onto +y.
  glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
  std::unique_ptr<GLUquadric, QuadricDeleter> cone(gluNewQuadric());
  if (cone) gluCylinder(cone.get(), 2.0 * r, 0.0, 4.0 * r, 5, 5);
}

void DrawArrow(const Vector3f& p, Vector3f d, const Vector3f& c) {
  d.Normalize();
  glPushMatrix();
  glTranslatef(p.x, p.y, p.z);
  // Clamping keeps acos defined when rounding pushes d.y just past ±1.
  const float angle = std::acos(std::clamp(d.y, -1.0f, 1.0f)) * 180.0f / 3.1415f;
  // (d.z, 0, -d.x) is y × d, the axis that turns +y toward d.
  Vector3f axis(d.z, 0.0f, -d.x);
  // Straight down, the axis vanishes: any axis across y turns +y onto -y.
  if (axis.x == 0.0f && axis.z == 0.0f && d.y < 0.0f) axis = Vector3f(0.0f, 0.0f, 1.0f);
  // Straight up, the axis stays zero and no turn is needed.
  if (axis.x != 0.0f || axis.z != 0.0f) glRotatef(angle, axis.x, axis.y, axis.z);
  glColor3f(c.x, c.y, c.z);
  DrawArrowShape(1.0f / 256.0f, 0.1f);
  glPopMatrix();
}
