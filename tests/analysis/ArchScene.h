// Step1 and Step4 on the generated case (tiny or demo: both are 160 mm
// wide, one model unit = 160 mm): the lower border picked on the outside of
// the arch 10 mm above the bone's bottom, the curve and the pre-operative
// surface computed, and two segments arranged on joints along the middle
// of the arch body, ready for shape-error passes. Returns false with a
// reason when a step fails.
#pragma once

#include <cmath>
#include <mutex>
#include <string>

#include "analysis/LowerBorderCurve.h"
#include "analysis/PreopSurface.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "tools/casegen/CaseGeometry.h"

namespace archscene {

// A point of the arch at angle deg (the chin at -90) and radius mm, height
// z mm, in model units.
inline Vector3f ArchPoint(double deg, double radius, double z) {
  namespace m = casegen::mandible;
  const double a = deg * 3.14159265358979 / 180.0;
  return Vector3f(static_cast<float>(radius * std::cos(a) / 160.0),
                  static_cast<float>((m::ARCH_CENTRE_Y + radius * std::sin(a)) / 160.0), static_cast<float>(z / 160.0));
}

inline bool Prepare(CRZBasicFrameworkDoc& d, std::string& why) {
  namespace m = casegen::mandible;
  const double bottom = m::BODY_CENTRE_Z - m::BODY_HEIGHT / 2.0;
  const double outer = m::ARCH_RADIUS + m::BODY_WIDTH / 2.0;
  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  MandiblePlane& plane = d.m_mandiblePlane;
  plane.m_points.clear();
  for (double deg : {-160.0, -120.0, -60.0, -20.0}) plane.m_points.push_back(ArchPoint(deg, outer, bottom + 4.0));
  plane.m_normal = Vector3f(0.0f, 0.0f, 1.0f);
  plane.m_centre = ArchPoint(-90.0, 0.0, bottom + 4.0);
  plane.m_bDefined = true;
  ComputeLowerBorderCurve(d);
  if (!d.m_analyzer.m_bCurveReady) {
    why = "no lower-border curve";
    return false;
  }
  ComputePreopSurface(d);
  if (d.m_analyzer.m_scan.m_maxRow < 2) {
    why = "no pre-operative surface";
    return false;
  }
  d.m_segmentCount = 2;
  int k = 0;
  for (double deg : {-150.0, -90.0, -30.0})
    d.m_mandibleRefPoints[k++] = ArchPoint(deg, m::ARCH_RADIUS, m::BODY_CENTRE_Z);
  d.m_mandibleRefPointCount = k;
  if (!d.ArrangeSegments() || !d.UpdateSegmentPlacement()) {
    why = "the segments were not arranged";
    return false;
  }
  d.m_mandiblePlane.m_bDirty = false;
  d.m_bShapeErrorEnabled = true;
  return true;
}

} // namespace archscene
