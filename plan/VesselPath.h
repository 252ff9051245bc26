// VesselPath: the vessel polyline on the fibula (document member
// m_vesselPath): the clicks not yet turned into points and the points
// (mandible model units).
#pragma once

#include <vector>

#include "core/Vector3f.h"
#include "plan/WindowGeometry.h"

struct VesselPath {
  bool m_definingPath = false;
  std::vector<WindowPoint> m_pendingClicks;
  std::vector<Vector3f> m_pathPoints;
};
