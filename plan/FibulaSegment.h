// FibulaSegment: one of the two or three fibula segments of the plan
// (document member m_segments): its two end planes ([0] start, [1] end), its
// roll about its mandible axis, and what the shape-error pass keeps per
// segment (outward direction, cap plane of a steep segment).
//
// Copied by value (deep copies of the end planes and cap planes). m_pDoc is
// a non-owning back pointer to the document.
#pragma once

#include <vector>

#include "core/Vector3f.h"
#include "plan/CuttingPlane.h"
#include "plan/PointNormalPlane.h"
#include "plan/SegmentPlane.h"

class CRZBasicFrameworkDoc;

class FibulaSegment {
public:
  // Two copies of one end plane built for the document and its main view.
  explicit FibulaSegment(CRZBasicFrameworkDoc* doc);

  int m_index = -1; // position in the document's segment list
  std::vector<SegmentPlane> m_endPlanes;
  float m_rotateAngle = 0.0f; // degrees
  Vector3f m_outward;
  std::vector<CuttingPlane> m_capPlanes;
  CRZBasicFrameworkDoc* m_pDoc;
};

// The segment axis: end 1's point minus end 0's point; zero with fewer than
// two end planes.
Vector3f GetSegmentAxis(const std::vector<SegmentPlane>& endPlanes);

// Fills start and end with the point and normalised normal of the end planes
// of the first segment whose m_index is index. False, outputs untouched,
// when no segment carries that index (or it has fewer than two ends).
bool FindSegmentEndPlanes(const std::vector<FibulaSegment>& segments, int index, PointNormalPlane& start,
                          PointNormalPlane& end);
