/*
 * Takes two measurements of a loaded volume by scanning every voxel through a flat opacity table,
 * which each call builds from the volume's lookup table. ComputeOpaqueBoxCentre bounds the voxels
 * whose opacity byte is 255 and returns the centre of that box in model units. ComputeCentreLine
 * averages the visible voxels of each slice into a normalised centre point. Both split the slices
 * over ParallelFor and give each slice its own result entry, so no thread writes another's. The
 * entries are then combined in slice order, so the result does not depend on how the range was
 * split.
 */
#include "plan/CaseScans.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/Parallel.h"

namespace {

// Opacity byte of every 16-bit voxel value, so the scans index a flat table.
std::vector<uint8_t> AlphaOfEveryValue(const CTVolume& v) {
  // One entry per short value: value v sits at index v + 32768, so -32768 maps to 0 and 32767 maps
  // to 65535.
  std::vector<uint8_t> alpha(65536);
  for (int value = -32768; value <= 32767; ++value) alpha[static_cast<size_t>(value + 32768)] = v.LutAlpha(value);
  return alpha;
}

bool HasData(const CTVolume& v) { return v.m_pVoxels && v.m_pLut && v.m_nx > 0 && v.m_ny > 0 && v.m_nz > 0; }

float ModelPosition(int index, int n, float extent) {
  // A single voxel along an axis sits at the centre.
  const float t = n > 1 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.5f;
  // Example: index 4 of n = 5 with extent 2 gives t = 1 and 1 * 2 - 1 = 1, and index 0 gives -1.
  return t * extent - extent / 2;
}

} // namespace

Vector3f ComputeOpaqueBoxCentre(const CTVolume& v) {
  if (!HasData(v)) return Vector3f();
  const std::vector<uint8_t> alpha = AlphaOfEveryValue(v);
  const int nx = v.m_nx, ny = v.m_ny, nz = v.m_nz;
  // Index bounds per slice; merged afterwards (min and max do not depend on
  // the order).
  struct Bounds {
    int lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    int hi[3] = {-1, -1, -1};
  };
  std::vector<Bounds> perSlice(static_cast<size_t>(nz));
  const short* voxels = v.m_pVoxels.get();
  ParallelFor(0, nz, [&](int64_t zlo, int64_t zhi) {
    for (int z = static_cast<int>(zlo); z < zhi; ++z) {
      Bounds& b = perSlice[static_cast<size_t>(z)];
      for (int y = 0; y < ny; ++y) {
        const short* row = voxels + (int64_t{z} * ny + y) * nx;
        int first = -1, last = -1;
        for (int x = 0; x < nx; ++x) {
          if (alpha[static_cast<size_t>(row[x] + 32768)] == 255) {
            if (first < 0) first = x;
            last = x;
          }
        }
        // A row with no opaque voxel leaves the slice bounds alone, and a row with one updates all
        // three axes at once, so lo and hi stay consistent across axes.
        if (first < 0) continue;
        b.lo[0] = std::min(b.lo[0], first);
        b.hi[0] = std::max(b.hi[0], last);
        b.lo[1] = std::min(b.lo[1], y);
        b.hi[1] = std::max(b.hi[1], y);
        b.lo[2] = std::min(b.lo[2], z);
        b.hi[2] = std::max(b.hi[2], z);
      }
    }
  });
  Bounds all;
  for (const Bounds& b : perSlice)
    for (int a = 0; a < 3; ++a) {
      all.lo[a] = std::min(all.lo[a], b.lo[a]);
      all.hi[a] = std::max(all.hi[a], b.hi[a]);
    }
  // hi[0] stays -1 only when no row of any slice held an opaque voxel.
  if (all.hi[0] < 0) return Vector3f();
  const int n[3] = {nx, ny, nz};
  const float e[3] = {v.m_normExtent.x, v.m_normExtent.y, v.m_normExtent.z};
  float c[3];
  // Example: n = 5, extent 2 and bounds 1 to 3 give positions -0.5 and 0.5, so the centre is 0.
  for (int a = 0; a < 3; ++a) c[a] = (ModelPosition(all.lo[a], n[a], e[a]) + ModelPosition(all.hi[a], n[a], e[a])) / 2;
  return Vector3f(c[0], c[1], c[2]);
}

void ComputeCentreLine(const CTVolume& v, Vector3f* line, int& first, int& last) {
  first = 0;
  last = v.m_nz - 1;
  if (!HasData(v) || !line) return;
  const std::vector<uint8_t> alpha = AlphaOfEveryValue(v);
  const int nx = v.m_nx, ny = v.m_ny, nz = v.m_nz;
  struct SliceSums {
    int64_t count = 0, sumX = 0, sumY = 0;
  };
  std::vector<SliceSums> sums(static_cast<size_t>(nz));
  const short* voxels = v.m_pVoxels.get();
  ParallelFor(0, nz, [&](int64_t zlo, int64_t zhi) {
    for (int z = static_cast<int>(zlo); z < zhi; ++z) {
      SliceSums s;
      for (int y = 0; y < ny; ++y) {
        const short* row = voxels + (int64_t{z} * ny + y) * nx;
        int64_t count = 0, sumX = 0;
        for (int x = 0; x < nx; ++x) {
          if (alpha[static_cast<size_t>(row[x] + 32768)] >= 1) {
            ++count;
            sumX += x;
          }
        }
        s.count += count;
        s.sumX += sumX;
        s.sumY += count * y;
      }
      sums[static_cast<size_t>(z)] = s;
    }
  });
  // Single precision, as every position of the model space.
  auto norm = [](float mean, int n) { return n > 1 ? mean / static_cast<float>(n - 1) - 0.5f : 0.0f; };
  bool found = false;
  for (int z = 0; z < nz; ++z) {
    const SliceSums& s = sums[static_cast<size_t>(z)];
    // The run ends at the first empty slice after a visible one; empty slices before the run are
    // skipped, and slices after it are never read.
    if (s.count == 0) {
      if (!found) continue;
      last = z;
      return;
    }
    if (!found) {
      first = z;
      found = true;
    }
    const double count = static_cast<double>(s.count);
    // Example: a mean x of 5 with nx = 11 normalises to 5 / 10 - 0.5 = 0, the middle of the
    // volume.
    line[z] =
        Vector3f(norm(static_cast<float>(static_cast<double>(s.sumX) / count), nx),
                 norm(static_cast<float>(static_cast<double>(s.sumY) / count), ny), norm(static_cast<float>(z), nz));
  }
}
