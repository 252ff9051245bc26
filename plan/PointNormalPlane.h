// PointNormalPlane: a plane given by a point and a normal (mandible model
// units); the form in which segment end planes are handed to the plane
// intersection and the segment-end markers.
#pragma once

#include "core/Vector3f.h"

struct PointNormalPlane {
  Vector3f m_point;
  Vector3f m_normal;
};
