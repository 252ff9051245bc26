// SlotExtent: where the bone lies at one cut of the fibula cutting guide,
// measured on the fibula voxels (mandible units, fibula space): the highest
// bone at the cut, and for each side of the cut (0 minus, 1 plus along the
// cut's normal) the smallest bone x at the inner face of that side's saw-slot
// wall (0.5 mm from the cut) and at its outer face (4.5 mm from the cut).
// One per cut plane, owned by the guide generator for one run.
#pragma once

#include <cfloat>

struct SlotExtent {
  float m_maxY = -FLT_MAX;
  float m_innerMinX[2] = {FLT_MAX, FLT_MAX};
  float m_outerMinX[2] = {FLT_MAX, FLT_MAX};
};
