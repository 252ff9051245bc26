// MandiblePlane: the lower-border plane of Step1 (document member
// m_mandiblePlane): the picked points, the fitted plane clipped to the unit
// box with its four corners and four edge midpoints (the drag handles), and
// the height of the analysed band above it. Mandible model units; the scan
// range is mm.
//
// The defined, adjusting and dirty marks are atomic: the analysis worker
// tests them (and clears the dirty mark) without the analysis lock; every
// other field changes only with the lock held.
#pragma once

#include <atomic>
#include <vector>

#include "core/Vector3f.h"
#include "plan/WindowGeometry.h"

class MandiblePlane {
public:
  MandiblePlane() = default;
  MandiblePlane(const MandiblePlane&) = delete;
  MandiblePlane& operator=(const MandiblePlane&) = delete;

  std::vector<Vector3f> m_points; // picked points, in picking order
  Vector3f m_corners[4];          // crossings with the unit box's vertical edges
  Vector3f m_midpoints[4];        // (corner k + corner k+1) / 2
  WindowPoint m_handleScreen[8];  // corners 0-3 then midpoints 0-3, y from the top
  int m_selectedHandle = -1;      // 0-3 corners, 4-7 midpoints, -1 none
  Vector3f m_centre;              // plane point
  Vector3f m_normal;              // unit normal towards the inside of the mandible
  Vector3f m_uAxis;               // (1,0,0) x normal, not normalised
  Vector3f m_vAxis;               // normal x u axis, not normalised
  bool m_bPicking = false;
  std::atomic<bool> m_bAdjusting{false};
  std::atomic<bool> m_bDirty{false}; // the partial surface must be recomputed
  std::atomic<bool> m_bDefined{false};
  float m_scanRange = 20.0f; // mm
};
