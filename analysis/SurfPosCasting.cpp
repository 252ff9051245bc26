/*
 * Runs the two surface-position casts on RayRuntime. Inputs are checked, the small per-cast arrays
 * are uploaded into blocks freed when the cast returns, each grid row runs the per-cell kernel
 * across its columns, and the output is copied back. Any failure leaves every output cell a miss.
 * Atomic counters collect rays and march steps for SurfPosCounts.
 */
#include "analysis/SurfPosCasting.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/RayRuntime.h"

namespace {

// Pool threads of any launch add to these with relaxed ordering; only the totals themselves are
// ever read.
std::atomic<int64_t> g_rays{0};
std::atomic<int64_t> g_samples{0};

// Adds one row's rays and march steps to the totals.
void CountRow(int rays, int64_t samples) {
  g_rays.fetch_add(rays, std::memory_order_relaxed);
  g_samples.fetch_add(samples, std::memory_order_relaxed);
}

void FillMisses(cuVector3f* out, int W, int H) {
  if (!out || W < 1 || H < 1) return;
  const int64_t n = int64_t{W} * H;
  for (int64_t i = 0; i < n; ++i) out[i] = SurfPosMiss();
}

// Products are formed in 64 bits so the checks cannot overflow; cells are capped at INT32_MAX / 16
// and voxels at INT32_MAX. E.g. 65536 x 2048 = 134217728 cells exceeds 134217727 and is refused.
bool ValidInputs(const short* voxels, const unsigned char* lut, int W, int H, const projectionParam& p,
                 const cuVector3f* out, const float* matrix) {
  return voxels && lut && out && matrix && W >= 1 && H >= 1 && int64_t{W} * H <= INT32_MAX / 16 && p.dim[0] >= 1 &&
         p.dim[1] >= 1 && p.dim[2] >= 1 && p.resolution >= 1 && int64_t{p.dim[0]} * p.dim[1] * p.dim[2] <= INT32_MAX;
}

// Device memory of one cast, freed together.
class DeviceBlocks {
public:
  // Frees every block this cast obtained, on success and on every early failure.
  ~DeviceBlocks() {
    for (void* p : m_blocks) RayRuntime::Instance().Free(p);
  }
  // A device copy of bytes of host data; null on failure.
  template <class T> T* Upload(const T* host, size_t bytes) {
    void* d = Alloc(bytes);
    // A failed copy returns null while the block stays listed, so the destructor still frees it; a
    // failed allocation also yields null.
    if (d && RayRuntime::Instance().Memcpy(d, host, bytes) != RayStatus::Success) return nullptr;
    return static_cast<T*>(d);
  }
  void* Alloc(size_t bytes) {
    void* d = nullptr;
    if (RayRuntime::Instance().Malloc(&d, bytes) != RayStatus::Success) return nullptr;
    m_blocks.push_back(d);
    return d;
  }

private:
  std::vector<void*> m_blocks;
};

// Launches the grid (one row kernel per grid row, columns of a row in
// order), waits, and copies the result back into out.
bool RunGrid(int W, int H, cuVector3f* deviceOut, cuVector3f* out, const std::function<void(int)>& row) {
  RayRuntime& rt = RayRuntime::Instance();
  // Launch returns once every row has run; Synchronize then reports that launch's status before
  // the W * H cells are copied to out.
  if (rt.Launch(H, row) != RayStatus::Success || rt.Synchronize() != RayStatus::Success) return false;
  return rt.Memcpy(out, deviceOut, sizeof(cuVector3f) * static_cast<size_t>(W) * static_cast<size_t>(H)) ==
         RayStatus::Success;
}

} // namespace

// The voxel array and the table are read in place: host memory is the
// runtime's device memory, and a copy of a whole volume per cast would cost
// more than the march.
bool GetSurfPosFace2(const short* voxels, const unsigned char* lut, const cuVector3f corners[4], cuVector3f left,
                     cuVector3f right, int W, int H, const projectionParam& param, cuVector3f* out, int noTransform,
                     const float matrix[16]) {
  if (!corners || !ValidInputs(voxels, lut, W, H, param, out, matrix)) {
    FillMisses(out, W, H);
    return false;
  }
  DeviceBlocks dev;
  const cuVector3f* dc = dev.Upload(corners, 4 * sizeof(cuVector3f));
  const float* dm = dev.Upload(matrix, 16 * sizeof(float));
  cuVector3f* dout = static_cast<cuVector3f*>(dev.Alloc(sizeof(cuVector3f) * static_cast<size_t>(W) * H));
  // Short-circuiting runs the grid only when every upload succeeded. The lambda captures by
  // reference, which holds because Launch completes before this statement ends. Each row writes
  // only its own cells and adds its steps to the counters once.
  const bool ok = dc && dm && dout && RunGrid(W, H, dout, out, [&](int y) {
                    int64_t samples = 0;
                    for (int x = 0; x < W; ++x) {
                      int steps = 0;
                      SurfPosFace2Cell(voxels, lut, dc, left, right, W, H, param, dout, noTransform, dm, x, y, &steps);
                      samples += steps;
                    }
                    CountRow(W, samples);
                  });
  if (!ok) FillMisses(out, W, H);
  return ok;
}

bool GetSurfPosFace3(const short* voxels, const unsigned char* lut, const cuVector3f* origins,
                     const cuVector3f* directions, cuVector3f rowStep, int W, int H, const projectionParam& param,
                     cuVector3f* out, int noTransform, const float matrix[16]) {
  if (!origins || !directions || !ValidInputs(voxels, lut, W, H, param, out, matrix)) {
    FillMisses(out, W, H);
    return false;
  }
  DeviceBlocks dev;
  const cuVector3f* dorg = dev.Upload(origins, sizeof(cuVector3f) * static_cast<size_t>(W));
  const cuVector3f* ddir = dev.Upload(directions, sizeof(cuVector3f) * static_cast<size_t>(W));
  const float* dm = dev.Upload(matrix, 16 * sizeof(float));
  cuVector3f* dout = static_cast<cuVector3f*>(dev.Alloc(sizeof(cuVector3f) * static_cast<size_t>(W) * H));
  const bool ok = dorg && ddir && dm && dout && RunGrid(W, H, dout, out, [&](int y) {
                    int64_t samples = 0;
                    for (int x = 0; x < W; ++x) {
                      int steps = 0;
                      SurfPosFace3Cell(voxels, lut, dorg, ddir, rowStep, W, param, dout, noTransform, dm, x, y, &steps);
                      samples += steps;
                    }
                    CountRow(W, samples);
                  });
  if (!ok) FillMisses(out, W, H);
  return ok;
}

// Relaxed loads: a total read during a cast may omit rows still running.
SurfPosTotals SurfPosCounts() {
  return SurfPosTotals{g_rays.load(std::memory_order_relaxed), g_samples.load(std::memory_order_relaxed)};
}

projectionParam MakeProjectionParam(const CTVolume& volume, float boxScale, float mandibleMaxExtent,
                                    float fibulaMaxExtent) {
  // Value-initialised so every field not set below is zero.
  projectionParam p{};
  p.resolution = 256;
  p.boxScale = boxScale;
  p.dim[0] = volume.m_nx;
  p.dim[1] = volume.m_ny;
  p.dim[2] = volume.m_nz;
  p.extent[0] = volume.m_normExtent.x;
  p.extent[1] = volume.m_normExtent.y;
  p.extent[2] = volume.m_normExtent.z;
  p.mandibleMaxExtent = mandibleMaxExtent;
  p.fibulaMaxExtent = fibulaMaxExtent;
  return p;
}

// Matches what the casts require: a voxel count within INT32_MAX, as ValidInputs checks, and a
// table starting at LUT_DEFAULT_LOW with enough entries.
bool IsCastable(const CTVolume* volume) {
  return volume && volume->m_pVoxels && volume->m_pLut && volume->m_nx >= 1 && volume->m_ny >= 1 && volume->m_nz >= 1 &&
         volume->m_lutLow == LUT_DEFAULT_LOW && volume->LutEntryCount() >= SURFPOS_LUT_ENTRIES &&
         volume->VoxelCount() <= INT32_MAX && volume->m_maxExtent > 0.0f;
}

// ToCu sets w to 0 and FromCu drops w, so a hit's miss mark does not survive the round trip.
cuVector3f ToCu(const Vector3f& v) { return cuVector3f{v.x, v.y, v.z, 0}; }
Vector3f FromCu(const cuVector3f& v) { return Vector3f(v.x, v.y, v.z); }
