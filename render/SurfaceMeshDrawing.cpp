/*
 * Draws a SurfaceMesh in immediate mode with the caller's matrices and state: a sphere at each
 * vertex, or each triangle as an outline or filled. Both triangle drawings go through
 * ForEachValidTriangle, so they skip the same triangles, and every corner gives its normal before
 * its position.
 */
#include "render/SurfaceMeshDrawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <memory>

#include "core/SurfaceMesh.h"

namespace {

// Lets the unique_ptr in DrawVertices free the quadric on every way out of the function.
struct QuadricDeleter {
  void operator()(GLUquadric* q) const { gluDeleteQuadric(q); }
};

// The triangles whose three vertex indices exist; a corrupt index skips its
// triangle instead of reading past the vertex list.
template <class Emit> void ForEachValidTriangle(const SurfaceMesh& mesh, Emit emit) {
  const int nv = static_cast<int>(mesh.m_vertices.size());
  // The loop is bounded by the smaller of the declared and the stored triangle counts; a negative
  // m_nTriangle draws nothing.
  const int nt = std::min(mesh.m_nTriangle, static_cast<int>(mesh.m_triangles.size()));
  for (int t = 0; t < nt; ++t) {
    const int* v = mesh.m_triangles[static_cast<size_t>(t)].m_v;
    if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[0] >= nv || v[1] >= nv || v[2] >= nv) continue;
    emit(v);
  }
}

void Vertex(const MeshVertex& v) {
  // glVertex3f takes the current normal, so the normal has to be set first.
  glNormal3f(v.m_normal.x, v.m_normal.y, v.m_normal.z);
  glVertex3f(v.m_pos.x, v.m_pos.y, v.m_pos.z);
}

} // namespace

void DrawVertices(const SurfaceMesh& mesh) {
  std::unique_ptr<GLUquadric, QuadricDeleter> quadric(gluNewQuadric());
  if (!quadric) return;
  gluQuadricDrawStyle(quadric.get(), GLU_FILL);
  gluQuadricNormals(quadric.get(), GLU_SMOOTH);
  // The same bound as for triangles: the declared count, limited to the vertices stored.
  const int n = std::min(mesh.m_nVertex, static_cast<int>(mesh.m_vertices.size()));
  for (int i = 0; i < n; ++i) {
    const Vector3f& p = mesh.m_vertices[static_cast<size_t>(i)].m_pos;
    glColor3f(0.0f, 0.0f, 1.0f);
    glPushMatrix();
    glTranslatef(p.x, p.y, p.z);
    // Five slices and five stacks keep each marker sphere cheap to draw.
    gluSphere(quadric.get(), 0.0025, 5, 5);
    glPopMatrix();
  }
}

void DrawWireframe(const SurfaceMesh& mesh) {
  glShadeModel(GL_SMOOTH);
  glColor3f(0.5f, 0.5f, 0.5f);
  ForEachValidTriangle(mesh, [&](const int* v) {
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 3; ++k) Vertex(mesh.m_vertices[static_cast<size_t>(v[k])]);
    glEnd();
  });
}

void DrawSurface(const SurfaceMesh& mesh) {
  glShadeModel(GL_SMOOTH);
  ForEachValidTriangle(mesh, [&](const int* v) {
    // A strip of three vertices is a single triangle.
    glBegin(GL_TRIANGLE_STRIP);
    for (int k = 0; k < 3; ++k) Vertex(mesh.m_vertices[static_cast<size_t>(v[k])]);
    glEnd();
  });
}
