// The arithmetic of the marching-cubes grid, shared by the cell-by-cell
// extraction and the parallel one so that both compute bit-identical
// positions, values and weld decisions.
//
// Grid index i of an axis with resolution R (cells) and n field samples lies
// at i/R - 0.5 (before scaling) and samples the field at trunc(i*n/R); grid
// points outside the field read 0. Indices run from -1 while i < R + 1.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Vector3f.h"

namespace mc {

// Largest resolution accepted: the grid indices must stay exact as floats.
inline constexpr float kMaxResolution = 8388608.0f; // 2^23

// Number of cells along an axis: indices i = -1, 0, ... while float(i) < r + 1.
inline int64_t CellCount(float r) { return static_cast<int64_t>(std::ceil(r + 1.0f)) + 1; }

inline float GridPosition(int64_t i, float r) { return static_cast<float>(i) / r - 0.5f; }

// Field sample index of grid index i, or -1 when the grid point lies outside
// the field.
inline int64_t SampleIndex(int64_t i, int n, float r) {
  const float s = static_cast<float>(i * n) / r;
  if (s < 0.0f || s >= static_cast<float>(n)) return -1;
  const int64_t t = static_cast<int64_t>(s);
  return t < n ? t : -1;
}

// The point where the level cuts the edge from corner a to corner b.
inline Vector3f InterpolateEdge(const Vector3f& pa, const Vector3f& pb, float va, float vb, float iso) {
  const float mu = (iso - va) / (vb - va);
  return Vector3f(pa.x + mu * (pb.x - pa.x), pa.y + mu * (pb.y - pa.y), pa.z + mu * (pb.z - pa.z));
}

// Weld bucket coordinate: trunc(c * 1000), saturated to the int range.
inline int32_t WeldKey(float c) {
  const float t = c * 1000.0f;
  if (!(t > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  if (t >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

// Weld tolerance: 0.001 / resolution along x.
inline float WeldTolerance(float rx) { return 0.001f / rx; }

inline bool WeldMatches(const Vector3f& v, const Vector3f& q, float tol) { return v == q || (v - q).Length() < tol; }

} // namespace mc
