/*
 * Builds fibula segments that start with two identical end planes, and reads a segment's axis and
 * its end planes by segment index.
 */
#include "plan/FibulaSegment.h"

#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"

FibulaSegment::FibulaSegment(CRZBasicFrameworkDoc* doc) : m_pDoc(doc) {
  // Without a document, the end plane gets no view either.
  const SegmentPlane end(doc, doc ? doc->m_pMainView : nullptr);
  m_endPlanes.assign(2, end);
}

Vector3f GetSegmentAxis(const std::vector<SegmentPlane>& endPlanes) {
  if (endPlanes.size() < 2) return Vector3f();
  return endPlanes[1].m_point - endPlanes[0].m_point;
}

bool FindSegmentEndPlanes(const std::vector<FibulaSegment>& segments, int index, PointNormalPlane& start,
                          PointNormalPlane& end) {
  for (const FibulaSegment& s : segments) {
    // Matches on the stored m_index, not on the segment's position in the list.
    if (s.m_index != index) continue;
    if (s.m_endPlanes.size() < 2) return false;
    start.m_point = s.m_endPlanes[0].m_point;
    start.m_normal = Normalized(s.m_endPlanes[0].m_normal);
    end.m_point = s.m_endPlanes[1].m_point;
    end.m_normal = Normalized(s.m_endPlanes[1].m_normal);
    return true;
  }
  return false;
}
