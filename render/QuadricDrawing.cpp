/*
 * Wraps each GLU quadric in a unique_ptr, so that it is deleted on every path. Spheres are placed
 * by a translation. Cylinders are placed by a translation and then a rotation that turns the
 * quadric's +z axis onto the edge direction.
 */
#include "render/QuadricDrawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct QuadricDeleter {
  void operator()(GLUquadric* q) const { gluDeleteQuadric(q); }
};
using Quadric = std::unique_ptr<GLUquadric, QuadricDeleter>;

Quadric NewFilledQuadric() {
  Quadric q(gluNewQuadric());
  if (q) {
    gluQuadricDrawStyle(q.get(), GLU_FILL);
    gluQuadricNormals(q.get(), GLU_SMOOTH);
  }
  return q;
}

} // namespace

// The four-argument form delegates here with 20 slices and stacks.
void DrawQuadricSphere(const Vector3f& c, float radius, float red, float green, float blue) {
  DrawQuadricSphere(c, radius, 20, Vector3f(red, green, blue));
}

void DrawQuadricSphere(const Vector3f& c, float radius, int slices, const Vector3f& colour) {
  glPushMatrix();
  Quadric q = NewFilledQuadric();
  glTranslatef(c.x, c.y, c.z);
  glColor3f(colour.x, colour.y, colour.z);
  if (q) gluSphere(q.get(), radius, slices, slices);
  // The quadric is freed before the matrix is popped, so none outlives the call.
  q.reset();
  glTranslatef(-c.x, -c.y, -c.z);
  glPopMatrix();
}

void DrawEdgeCylinder(const Vector3f& a, const Vector3f& b, double radius) {
  Vector3f d = b - a;
  d.Normalize(); // a zero vector stays zero
  glPushMatrix();
  glTranslatef(a.x, a.y, a.z);
  // Pi as 3.1415, as every angle of the views is converted.
  const double angle = std::acos(std::clamp(static_cast<double>(d.z), -1.0, 1.0)) * 180.0 / 3.1415;
  glRotated(angle, -d.y, d.x, 0.0); // +z onto d
  Quadric q = NewFilledQuadric();
  if (q) gluCylinder(q.get(), radius, radius, (b - a).Length(), 5, 5);
  q.reset();
  glPopMatrix();
}
