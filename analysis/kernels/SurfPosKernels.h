// The per-cell work of the two surface-position kernels and the march they
// share, written once for the host runtime (RayRuntime) and for the CUDA
// build (SurfPosKernels.cu). Plain functions on plain data: no library
// calls beyond sqrtf, no globals, so that host and device compute the same
// bits (the build contracts no floating-point operations).
//
// Model units throughout. A ray result is a cuVector3f: the hit position and,
// in w, the linear index of the voxel at the hit; a miss is (100, 100, 100)
// with w = -1 (after the optional transform only w tells a miss).
#pragma once

#include <math.h>

#include "plan/cuVector3f.h"

#if defined(__CUDACC__)
#define SURFPOS_HD __host__ __device__
#else
#define SURFPOS_HD
#endif

// Lookup-table entries the kernels read: the values -1024 to 5118.
#define SURFPOS_LUT_ENTRIES 6143
// Opacity byte of value v: 4 * v + 4099 (entry v + 1024, fourth byte).
#define SURFPOS_LUT_ALPHA_OFFSET 4099
#define SURFPOS_MISS_COORD 100.0f
#define SURFPOS_EXIT_COORD (-9.9f)

// Parameters of one cast, passed by value.
struct projectionParam {
  int resolution;          // march step 0.5 / resolution; 256 from every caller
  float boxScale;          // factor on the half-extents (fibula box in mandible units)
  int dim[3];              // voxel counts of the volume cast against
  float extent[3];         // its normalised extents
  float mandibleMaxExtent; // mm
  float fibulaMaxExtent;   // mm
};

SURFPOS_HD inline bool SurfPosFinite(float v) { return v - v == 0.0f; }

SURFPOS_HD inline cuVector3f SurfPosMiss() {
  cuVector3f m;
  m.x = SURFPOS_MISS_COORD;
  m.y = SURFPOS_MISS_COORD;
  m.z = SURFPOS_MISS_COORD;
  m.w = -1;
  return m;
}

// Voxel index along one axis, kept inside 0 .. n - 1: a sample one step past
// a face (voxels thinner than the step) reads the face voxel.
SURFPOS_HD inline int SurfPosAxisIndex(float p, float h, int n) {
  const float t = (p + h) / (2.0f * h) * (float)(n - 1);
  if (!(t > 0.0f)) return 0; // also NaN
  if (t >= (float)(n - 1)) return n - 1;
  return (int)t;
}

SURFPOS_HD inline bool SurfPosOutside(float px, float py, float pz, const float h[3]) {
  return px < -h[0] || px > h[0] || py < -h[1] || py > h[1] || pz < -h[2] || pz > h[2];
}

// Marches one ray: from origin + 0.5 * d back along -d in steps of
// 0.5 / resolution, first until inside the box (at most 200 * resolution
// steps), then summing opacity / 255 of the sampled voxels (at most
// 32 * resolution steps) until the sum exceeds 1. True with result = the
// sample position and its voxel index. A ray that leaves the box gets the
// exit marker in x, y, z (w untouched); false then and when the steps run
// out. A zero or non-finite direction, a non-finite origin or an empty
// volume is a miss without a single sample. steps, when not null, receives
// the number of steps taken (for throughput figures).
SURFPOS_HD inline bool getFacePos(const short* voxels, const unsigned char* lut, cuVector3f origin,
                                  cuVector3f direction, projectionParam param, cuVector3f& result, int unused,
                                  int* steps = 0) {
  (void)unused;
  if (steps) *steps = 0;
  const float len = sqrtf(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (!(len > 0.0f) || !SurfPosFinite(len) || !SurfPosFinite(origin.x) || !SurfPosFinite(origin.y) ||
      !SurfPosFinite(origin.z))
    return false;
  const int nx = param.dim[0], ny = param.dim[1], nz = param.dim[2];
  if (nx < 1 || ny < 1 || nz < 1 || param.resolution < 1) return false;
  const float dx = direction.x / len, dy = direction.y / len, dz = direction.z / len;
  float h[3];
  for (int a = 0; a < 3; ++a) h[a] = 0.5f * param.boxScale * param.extent[a];
  const float step = 0.5f / (float)param.resolution;
  const float sx = -dx * step, sy = -dy * step, sz = -dz * step;
  float px = origin.x + 0.5f * dx, py = origin.y + 0.5f * dy, pz = origin.z + 0.5f * dz;

  const int entrySteps = 200 * param.resolution;
  int entered = 0;
  for (; entered < entrySteps && SurfPosOutside(px, py, pz, h); ++entered) {
    px += sx;
    py += sy;
    pz += sz;
  }
  float sum = 0.0f;
  const int marchSteps = 32 * param.resolution;
  for (int k = 0; k < marchSteps; ++k) {
    if (steps) *steps = entered + k;
    if (SurfPosOutside(px, py, pz, h)) {
      result.x = SURFPOS_EXIT_COORD;
      result.y = SURFPOS_EXIT_COORD;
      result.z = SURFPOS_EXIT_COORD;
      return false;
    }
    px += sx;
    py += sy;
    pz += sz;
    const int ix = SurfPosAxisIndex(px, h[0], nx);
    const int iy = SurfPosAxisIndex(py, h[1], ny);
    const int iz = SurfPosAxisIndex(pz, h[2], nz);
    const int idx = (iz * ny + iy) * nx + ix;
    int entry = (int)voxels[idx] + 1024;
    if (entry < 0) entry = 0;
    if (entry > SURFPOS_LUT_ENTRIES - 1) entry = SURFPOS_LUT_ENTRIES - 1;
    sum += (float)lut[4 * entry + 3] / 255.0f;
    if (sum > 1.0f) {
      if (steps) *steps = entered + k + 1;
      result.x = px;
      result.y = py;
      result.z = pz;
      result.w = idx;
      return true;
    }
  }
  return false;
}

// Rows 0 to 2 of a 4 x 4 row-major matrix applied to a point.
SURFPOS_HD inline void SurfPosTransform(const float* m, cuVector3f& p) {
  const float x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
  const float y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
  const float z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
  p.x = x;
  p.y = y;
  p.z = z;
}

// direction / |direction|; a zero or non-finite vector is left to the march
// (which takes it for a miss).
SURFPOS_HD inline cuVector3f SurfPosNormalize(cuVector3f d) {
  const float len = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
  if (len > 0.0f) {
    d.x = d.x / len;
    d.y = d.y / len;
    d.z = d.z / len;
  }
  return d;
}

// The result of one ray, the miss unless it hit, transformed when asked.
SURFPOS_HD inline cuVector3f SurfPosCast(const short* voxels, const unsigned char* lut, cuVector3f origin,
                                         cuVector3f direction, projectionParam param, int noTransform,
                                         const float* matrix, int* steps) {
  cuVector3f r = SurfPosMiss();
  cuVector3f hit = r;
  if (getFacePos(voxels, lut, origin, direction, param, hit, 0, steps)) r = hit;
  if (noTransform == 0) SurfPosTransform(matrix, r);
  return r;
}

// Cell (row y, column x) of a W x H grid spanned by the corners c0 (row 0
// start), c1 (row 0 end), c2 (row H - 1 start), c3 (row H - 1 end), with the
// direction blended from left to right across the columns. A grid one
// column or one row wide takes the first column's or row's parameter.
SURFPOS_HD inline void SurfPosFace2Cell(const short* voxels, const unsigned char* lut, const cuVector3f* corners,
                                        cuVector3f left, cuVector3f right, int W, int H, projectionParam param,
                                        cuVector3f* out, int noTransform, const float* matrix, int x, int y,
                                        int* steps = 0) {
  const float u = W > 1 ? (float)x / (float)(W - 1) : 0.0f;
  const float v = H > 1 ? 1.0f - (float)y / (float)(H - 1) : 1.0f;
  cuVector3f d;
  d.x = (1.0f - u) * left.x + u * right.x;
  d.y = (1.0f - u) * left.y + u * right.y;
  d.z = (1.0f - u) * left.z + u * right.z;
  d.w = 0;
  d = SurfPosNormalize(d);
  const cuVector3f c0 = corners[0], c1 = corners[1], c2 = corners[2], c3 = corners[3];
  cuVector3f o;
  o.x = (1.0f - u) * (v * c0.x + (1.0f - v) * c2.x) + u * (v * c1.x + (1.0f - v) * c3.x);
  o.y = (1.0f - u) * (v * c0.y + (1.0f - v) * c2.y) + u * (v * c1.y + (1.0f - v) * c3.y);
  o.z = (1.0f - u) * (v * c0.z + (1.0f - v) * c2.z) + u * (v * c1.z + (1.0f - v) * c3.z);
  o.w = 0;
  out[y * W + x] = SurfPosCast(voxels, lut, o, d, param, noTransform, matrix, steps);
}

// Cell (row y, column x): origin = origins[x] + y * rowStep, direction
// directions[x] (normalised by the march).
SURFPOS_HD inline void SurfPosFace3Cell(const short* voxels, const unsigned char* lut, const cuVector3f* origins,
                                        const cuVector3f* directions, cuVector3f rowStep, int W, projectionParam param,
                                        cuVector3f* out, int noTransform, const float* matrix, int x, int y,
                                        int* steps = 0) {
  cuVector3f o = origins[x];
  o.x += (float)y * rowStep.x;
  o.y += (float)y * rowStep.y;
  o.z += (float)y * rowStep.z;
  out[y * W + x] = SurfPosCast(voxels, lut, o, SurfPosNormalize(directions[x]), param, noTransform, matrix, steps);
}
