// The two ray casts of the analysis grids, run through RayRuntime with the
// kernels of kernels/SurfPosKernels.h:
// - GetSurfPosFace2: a W x H grid spanned by four corners, directions blended
//   from left to right across the columns (lower-border spans);
// - GetSurfPosFace3: one origin and direction per column, rows offset by a
//   row step (pre-operative surface, fibula segments).
// Inputs: the volume's voxels (dim[0] * dim[1] * dim[2], x fastest) and a
// lookup table of at least SURFPOS_LUT_ENTRIES RGBA entries beginning at
// the value -1024; matrix: 4 x 4 floats row by row, applied (rows 0 to 2) to
// every result, misses included, unless noTransform. Output: W x H cells,
// cell (row y, column x) at y * W + x.
//
// Both return true when the cast ran. A cast that cannot run (bad sizes,
// missing input, no memory) returns false with every output cell a miss
// (w = -1), so that nothing stale is ever taken for a hit.
#pragma once

#include <cstdint>

#include "analysis/kernels/SurfPosKernels.h"
#include "core/CTVolume.h"
#include "core/Matrix4x4.h"

bool GetSurfPosFace2(const short* voxels, const unsigned char* lut, const cuVector3f corners[4], cuVector3f left,
                     cuVector3f right, int W, int H, const projectionParam& param, cuVector3f* out, int noTransform,
                     const float matrix[16]);
bool GetSurfPosFace3(const short* voxels, const unsigned char* lut, const cuVector3f* origins,
                     const cuVector3f* directions, cuVector3f rowStep, int W, int H, const projectionParam& param,
                     cuVector3f* out, int noTransform, const float matrix[16]);

// Rays cast and march steps taken by both casts since the start of the
// process (throughput figures of the benchmarks).
struct SurfPosTotals {
  int64_t rays;
  int64_t samples;
};
SurfPosTotals SurfPosCounts();

// Parameters for rays in volume: resolution 256, the given box scale, the
// volume's counts and normalised extents, the two largest extents (mm).
projectionParam MakeProjectionParam(const CTVolume& volume, float boxScale, float mandibleMaxExtent,
                                    float fibulaMaxExtent);
// True when volume has voxels, counts and a table the kernels may read.
bool IsCastable(const CTVolume* volume);

cuVector3f ToCu(const Vector3f& v);
Vector3f FromCu(const cuVector3f& v);
