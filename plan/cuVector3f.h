// cuVector3f: the 16-byte vector record of the ray-casting grids, laid out
// as the GPU kernels read and write it: three floats and an int. In a ray
// result, w is the linear voxel index of the hit and -1 marks a miss.
#pragma once

#include <cstdint>

struct cuVector3f {
  float x;
  float y;
  float z;
  int32_t w;
};
static_assert(sizeof(cuVector3f) == 16, "the grids hold 16-byte records");
