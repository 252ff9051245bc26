/*
 * Scales to unit length; a zero length yields the zero vector and false.
 */
#include "core/Vector3f.h"

bool Vector3f::Normalize() {
  const float len = std::sqrt(x * x + y * y + z * z);
  if (len == 0.0f) {
    x = y = z = 0.0f;
    return false;
  }
  x /= len;
  y /= len;
  z /= len;
  return true;
}
