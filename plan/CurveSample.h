// CurveSample: one resampled point of the lower-border curve with its
// outward in-plane normal (mandible model units). Sample k is column k of
// every analysis grid. Held by the analysis engine in m_curveSamples.
#pragma once

#include "core/Vector3f.h"

struct CurveSample {
  Vector3f m_pos;    // on the lower-border plane
  Vector3f m_normal; // in-plane, pointing away from the mandible box centre
};
