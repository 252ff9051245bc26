/*
 * Builds one segment's placement matrix from the end planes and cut points, then stores the matrix
 * and its inverse, computed from the same product, in the document.
 */
#include "plan/ShapeAnalyzer.h"

#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"

void ShapeAnalyzer::UpdateSegmentMatrix(int segment, Matrix3x3& rotationOut) {
  CRZBasicFrameworkDoc& doc = *m_pDoc;
  if (segment < 0 || segment >= SEGMENT_SLOTS || static_cast<size_t>(segment) >= doc.m_segments.size()) return;
  const FibulaSegment& seg = doc.m_segments[static_cast<size_t>(segment)];
  const Vector3f a = Normalized(GetSegmentAxis(seg.m_endPlanes));
  const Vector3f p = seg.m_endPlanes.empty() ? Vector3f() : seg.m_endPlanes[0].m_point;

  float angle = 0.0f;
  Vector3f axis, c;
  const int count = doc.m_segmentCount;
  // The turn onto the fibula is taken only when the document has two or three segments and this
  // segment is below that count; otherwise angle stays 0 and c stays default-constructed, so only
  // the roll and the shift from P remain.
  if (segment < count && (count == 2 || count == 3)) {
    const Vector3f b = Normalized(doc.m_cutPoints[2 * segment + 1] - doc.m_cutPoints[2 * segment]);
    angle = TurnAngleDeg(a, b);
    axis = TurnAxis(a, b);
    c = doc.m_cutPoints[2 * segment];
  }
  Matrix3x3 r, roll;
  r.SetRotation(angle, axis);
  roll.SetRotation(seg.m_rotateAngle, a);
  r.Invert();
  roll.Invert();
  const Matrix3x3 q = r.Multiply(roll);
  rotationOut = q;

  Matrix4x4 toC, block, fromP;
  // Translations go in elements 3, 7 and 11 of the 4x4, matching the 3x3 block copied row by row
  // below, so fromP acts first and toC last in the product.
  toC.m_val[3] = c.x;
  toC.m_val[7] = c.y;
  toC.m_val[11] = c.z;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) block.m_val[4 * i + j] = q.m_val[3 * i + j];
  fromP.m_val[3] = -p.x;
  fromP.m_val[7] = -p.y;
  fromP.m_val[11] = -p.z;
  const Matrix4x4 m = toC.Multiply(block).Multiply(fromP);
  doc.m_segmentMatrices[segment] = m;
  Matrix4x4 inverse = m;
  inverse.Invert(); // a singular copy stays as it is
  doc.m_segmentInverseMatrices[segment] = inverse;
}
