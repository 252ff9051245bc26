/*
 * Sums block areas from cell points: a triangle's area is half its cross product's length, a
 * quadrilateral two triangles sharing edge p0–p2.
 */
#include "analysis/ScanAreas.h"

namespace {
float TriangleArea(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2) {
  return (q0 - q1).Cross(q2 - q1).Length() / 2.0f;
}
} // namespace

float QuadArea(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3) {
  return TriangleArea(p0, p1, p2) + TriangleArea(p0, p3, p2);
}

float MaskedBlockArea(const cuVector3f* points, const uint8_t* mask, int W, int i, int j) {
  const int64_t cells[4] = {int64_t{i} * W + j, int64_t{i} * W + j + 1, (int64_t{i} + 1) * W + j,
                            (int64_t{i} + 1) * W + j + 1};
  Vector3f q[4];
  int n = 0;
  for (int64_t c : cells)
    if (mask[c] == 1) q[n++] = Vector3f(points[c].x, points[c].y, points[c].z);
  // Masked-out cells are skipped, so q keeps grid order; e.g. three kept cells form one triangle,
  // two or fewer give 0.
  if (n == 3) return TriangleArea(q[0], q[1], q[2]);
  if (n == 4) return QuadArea(q[0], q[1], q[2], q[3]);
  return 0.0f;
}
