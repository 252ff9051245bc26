// The surface-position kernels for an NVIDIA GPU: one block per grid row,
// each thread taking every blockWidth-th column of its row. The per-cell
// work is the one the host runtime runs (SurfPosKernels.h).
#include <cuda_runtime.h>

#include "analysis/kernels/SurfPosKernels.h"

__global__ void get_surfpos_face2_kernel(const short* voxels, const unsigned char* lut, const cuVector3f* corners,
                                         cuVector3f left, cuVector3f right, cuVector3f unused0, cuVector3f unused1,
                                         int blockWidth, cudaExtent size, projectionParam param, cuVector3f* out,
                                         int noTransform, const float* matrix) {
  (void)unused0;
  (void)unused1;
  const int W = (int)size.width, H = (int)size.height;
  const int y = blockIdx.x;
  for (int x = threadIdx.x; x < W; x += blockWidth)
    SurfPosFace2Cell(voxels, lut, corners, left, right, W, H, param, out, noTransform, matrix, x, y);
}

__global__ void get_surfpos_face3_kernel(const short* voxels, const unsigned char* lut, const cuVector3f* origins,
                                         const cuVector3f* directions, cuVector3f rowStep, int blockWidth,
                                         cudaExtent size, projectionParam param, cuVector3f* out, int noTransform,
                                         const float* matrix) {
  const int W = (int)size.width;
  const int y = blockIdx.x;
  for (int x = threadIdx.x; x < W; x += blockWidth)
    SurfPosFace3Cell(voxels, lut, origins, directions, rowStep, W, param, out, noTransform, matrix, x, y);
}

namespace {

// Device copies of the inputs and the output of one cast, freed together.
struct DeviceBlock {
  void* p = nullptr;
  ~DeviceBlock() {
    if (p) cudaFree(p);
  }
  bool Alloc(size_t bytes) { return cudaMalloc(&p, bytes) == cudaSuccess; }
  bool Upload(const void* host, size_t bytes) {
    return Alloc(bytes) && cudaMemcpy(p, host, bytes, cudaMemcpyHostToDevice) == cudaSuccess;
  }
};

void FillMisses(cuVector3f* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = SurfPosMiss();
}

size_t VoxelBytes(const projectionParam& p) {
  return sizeof(short) * (size_t)p.dim[0] * (size_t)p.dim[1] * (size_t)p.dim[2];
}

} // namespace

// GPU forms of the two casts; a cast that fails leaves misses in out.
bool GpuSurfPosFace2(const short* voxels, const unsigned char* lut, const cuVector3f* corners, cuVector3f left,
                     cuVector3f right, int W, int H, const projectionParam& param, cuVector3f* out, int noTransform,
                     const float* matrix) {
  if (W < 1 || H < 1) return false;
  DeviceBlock dv, dl, dc, dm, dout;
  const size_t outBytes = sizeof(cuVector3f) * (size_t)W * (size_t)H;
  bool ok = dv.Upload(voxels, VoxelBytes(param)) && dl.Upload(lut, 4 * SURFPOS_LUT_ENTRIES) &&
            dc.Upload(corners, 4 * sizeof(cuVector3f)) && dm.Upload(matrix, 16 * sizeof(float)) && dout.Alloc(outBytes);
  if (ok) {
    const int blockWidth = W < 256 ? W : 256;
    get_surfpos_face2_kernel<<<H, blockWidth>>>((const short*)dv.p, (const unsigned char*)dl.p, (const cuVector3f*)dc.p,
                                                left, right, left, right, blockWidth, make_cudaExtent(W, H, 1), param,
                                                (cuVector3f*)dout.p, noTransform, (const float*)dm.p);
    ok = cudaGetLastError() == cudaSuccess && cudaDeviceSynchronize() == cudaSuccess &&
         cudaMemcpy(out, dout.p, outBytes, cudaMemcpyDeviceToHost) == cudaSuccess;
  }
  if (!ok) FillMisses(out, W * H);
  return ok;
}

bool GpuSurfPosFace3(const short* voxels, const unsigned char* lut, const cuVector3f* origins,
                     const cuVector3f* directions, cuVector3f rowStep, int W, int H, const projectionParam& param,
                     cuVector3f* out, int noTransform, const float* matrix) {
  if (W < 1 || H < 1) return false;
  DeviceBlock dv, dl, dorg, ddir, dm, dout;
  const size_t outBytes = sizeof(cuVector3f) * (size_t)W * (size_t)H;
  bool ok = dv.Upload(voxels, VoxelBytes(param)) && dl.Upload(lut, 4 * SURFPOS_LUT_ENTRIES) &&
            dorg.Upload(origins, (size_t)W * sizeof(cuVector3f)) &&
            ddir.Upload(directions, (size_t)W * sizeof(cuVector3f)) && dm.Upload(matrix, 16 * sizeof(float)) &&
            dout.Alloc(outBytes);
  if (ok) {
    const int blockWidth = W < 256 ? W : 256;
    get_surfpos_face3_kernel<<<H, blockWidth>>>(
        (const short*)dv.p, (const unsigned char*)dl.p, (const cuVector3f*)dorg.p, (const cuVector3f*)ddir.p, rowStep,
        blockWidth, make_cudaExtent(W, H, 1), param, (cuVector3f*)dout.p, noTransform, (const float*)dm.p);
    ok = cudaGetLastError() == cudaSuccess && cudaDeviceSynchronize() == cudaSuccess &&
         cudaMemcpy(out, dout.p, outBytes, cudaMemcpyDeviceToHost) == cudaSuccess;
  }
  if (!ok) FillMisses(out, W * H);
  return ok;
}
