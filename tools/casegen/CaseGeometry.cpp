/*
 * Builds the synthetic mandible and fibula volumes by giving each voxel centre a signed depth
 * below the bone surface, then mapping that depth to air, shell or marrow. MakeVoxels fills the
 * voxel array with x fastest, working in parallel over z slabs and turning indices into mm about
 * the volume centre. BoneBounds, ResampledOpaqueRange and ModelPosition work out by hand where
 * case loading's 256-grid resampling makes the tiny volumes opaque, and ComputeTinyExpectations
 * combines them. ContourPoints samples the lower border of the body in model units.
 */
#include "tools/casegen/CaseGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/Parallel.h"

namespace casegen {
namespace {

constexpr int kGrid = 256; // edge of the texture grid the volumes are resampled to

// A negative depth is outside the bone, a depth in [0, shell) is cortical shell, and anything
// deeper is marrow. With shell 3, a depth of 1 mm gives SHELL_HU and a depth of 5 mm gives
// MARROW_HU.
short ValueOfDepth(double depth, double shell) {
  if (depth < 0.0) return AIR_HU;
  return depth < shell ? SHELL_HU : MARROW_HU;
}

// Depth below the surface of the mandible (negative outside), mm. Each part's
// depth is the smallest distance to its faces; the union takes the deepest.
double MandibleDepth(double x, double y, double z) {
  using namespace mandible;
  const double ax = std::fabs(x);
  // Body: distance across the U-curve.
  double across;
  // On the chin side the curve is the half circle, so across is the radial distance from it.
  // Beyond the arch centre the legs are straight lines at x = +-ARCH_RADIUS. For x = 0, y = -50:
  // hypot 40 - 40 = 0, which is on the curve.
  if (y <= ARCH_CENTRE_Y)
    across = std::hypot(x, y - ARCH_CENTRE_Y) - ARCH_RADIUS;
  else
    across = ax - ARCH_RADIUS;
  // The depth is the nearer of the band's side faces and its top or bottom faces. On the curve at
  // z = -20: min(6, 14) = 6.
  double body = std::min(BODY_WIDTH / 2 - std::fabs(across), BODY_HEIGHT / 2 - std::fabs(z - BODY_CENTRE_Z));
  // The legs are closed at BODY_BACK_Y.
  body = std::min(body, BODY_BACK_Y - y);
  // Rami: boxes over the back of the legs.
  double ramus = BODY_WIDTH / 2 - std::fabs(ax - ARCH_RADIUS);
  // Each ramus is limited in y to the span from RAMUS_FRONT_Y to BODY_BACK_Y, and in z from the
  // body's mid-height up to RAMUS_TOP_Z.
  ramus = std::min(ramus, std::min(y - RAMUS_FRONT_Y, BODY_BACK_Y - y));
  ramus = std::min(ramus, std::min(z - BODY_CENTRE_Z, RAMUS_TOP_Z - z));
  return std::max(body, ramus);
}

double FibulaDepth(double x, double y, double z) {
  using namespace fibula;
  // The radial depth, capped by the distance to the closed ends.
  return std::min(RADIUS - std::hypot(x, y), HALF_LENGTH - std::fabs(z));
}

template <class ValueAt> std::vector<short> MakeVoxels(const VolumeLayout& s, ValueAt valueAt) {
  std::vector<short> v(static_cast<size_t>(s.Count()));
  // These centres are in index units. With n = 64 the centre is 31.5, so index 0 lies at -31.5 *
  // 2.5 = -78.75 mm.
  const double cx = (s.nx - 1) / 2.0, cy = (s.ny - 1) / 2.0, cz = (s.nz - 1) / 2.0;
  // Each chunk writes only its own z slices, so the workers fill disjoint parts of v.
  ParallelFor(0, s.nz, [&](int64_t zlo, int64_t zhi) {
    for (int64_t k = zlo; k < zhi; ++k) {
      const double z = (static_cast<double>(k) - cz) * s.sz;
      for (int j = 0; j < s.ny; ++j) {
        const double y = (j - cy) * s.sy;
        short* row = &v[static_cast<size_t>((k * s.ny + j) * s.nx)];
        for (int i = 0; i < s.nx; ++i) row[i] = valueAt((i - cx) * s.sx, y, z);
      }
    }
  });
  return v;
}

// Maps texture index t onto a span of extent centred on 0: t = 0 gives -extent/2 and t = 255 gives
// +extent/2.
float ModelPosition(int t, float extent) {
  return static_cast<float>(t) / static_cast<float>(kGrid - 1) * extent - extent / 2;
}

} // namespace

VolumeLayout MandibleLayout(CaseSize size) {
  if (size == CaseSize::Demo) return {400, 400, 200, 0.4f, 0.4f, 0.4f};
  return {64, 64, 32, 2.5f, 2.5f, 2.5f};
}

VolumeLayout FibulaLayout(CaseSize size) {
  if (size == CaseSize::Demo) return {160, 160, 400, 0.8f, 0.8f, 0.8f};
  return {32, 32, 128, 1.5f, 1.5f, 2.5f};
}

short MandibleValueAt(double x, double y, double z) { return ValueOfDepth(MandibleDepth(x, y, z), mandible::SHELL); }

short FibulaValueAt(double x, double y, double z) { return ValueOfDepth(FibulaDepth(x, y, z), fibula::SHELL); }

std::vector<short> MakeMandibleVoxels(const VolumeLayout& volume) { return MakeVoxels(volume, MandibleValueAt); }

std::vector<short> MakeFibulaVoxels(const VolumeLayout& volume) { return MakeVoxels(volume, FibulaValueAt); }

void BoneBounds(const std::vector<short>& voxels, const VolumeLayout& s, IndexRange bounds[3]) {
  const int n[3] = {s.nx, s.ny, s.nz};
  // Each range starts empty (lo = n, hi = -1), so an axis with no bone keeps hi < lo.
  for (int a = 0; a < 3; ++a) bounds[a] = IndexRange{n[a], -1};
  size_t at = 0;
  for (int k = 0; k < s.nz; ++k)
    for (int j = 0; j < s.ny; ++j)
      for (int i = 0; i < s.nx; ++i, ++at) {
        // Shell and marrow both count as bone.
        if (voxels[at] == AIR_HU) continue;
        const int idx[3] = {i, j, k};
        for (int a = 0; a < 3; ++a) {
          bounds[a].lo = std::min(bounds[a].lo, idx[a]);
          bounds[a].hi = std::max(bounds[a].hi, idx[a]);
        }
      }
}

bool ResampledOpaqueRange(IndexRange range, int n, IndexRange& target) {
  // The step must divide 256 exactly.
  if (n < 1 || kGrid % n != 0) return false;
  const int s = kGrid / n;
  // The step must be a power of two no larger than 32, which allows n from 8 to 256.
  if (s > 32 || (s & (s - 1)) != 0) return false;
  // The s > 1 test keeps grow at 0 for s = 1. For s = 4, grow is 1, and the range 5..58 becomes
  // [19, 233].
  const int grow = s / 2 - (s > 1 ? 1 : 0);
  target = IndexRange{s * range.lo - grow, s * range.hi + grow};
  return true;
}

TinyExpectations ComputeTinyExpectations() {
  TinyExpectations e{};
  {
    const VolumeLayout s = MandibleLayout(CaseSize::Tiny);
    IndexRange bounds[3];
    BoneBounds(MakeMandibleVoxels(s), s, bounds);
    const float phys[3] = {s.nx * s.sx, s.ny * s.sy, s.nz * s.sz};
    e.mandibleMaxExtent = std::max(phys[0], std::max(phys[1], phys[2]));
    const int n[3] = {s.nx, s.ny, s.nz};
    for (int a = 0; a < 3; ++a) {
      e.mandibleNormExtent[a] = phys[a] / e.mandibleMaxExtent;
      // The tiny counts 64, 64 and 32 give steps of 4, 4 and 8, so this succeeds on every axis.
      ResampledOpaqueRange(bounds[a], n[a], e.mandibleOpaque[a]);
      e.mandibleBoxCentre[a] = (ModelPosition(e.mandibleOpaque[a].lo, e.mandibleNormExtent[a]) +
                                ModelPosition(e.mandibleOpaque[a].hi, e.mandibleNormExtent[a])) /
                               2;
    }
  }
  {
    const VolumeLayout s = FibulaLayout(CaseSize::Tiny);
    IndexRange bounds[3];
    BoneBounds(MakeFibulaVoxels(s), s, bounds);
    const float phys[3] = {s.nx * s.sx, s.ny * s.sy, s.nz * s.sz};
    e.fibulaMaxExtent = std::max(phys[0], std::max(phys[1], phys[2]));
    for (int a = 0; a < 3; ++a) e.fibulaNormExtent[a] = phys[a] / e.fibulaMaxExtent;
    IndexRange slices;
    ResampledOpaqueRange(bounds[2], s.nz, slices);
    e.fibulaFirstSlice = slices.lo;
    // This is the first empty slice after the run, clamped to the grid's last index, 255.
    e.fibulaLastSlice = std::min(slices.hi + 1, kGrid - 1);
    // The cross-section is symmetric about source index (n - 1) / 2, and so
    // is every sample set of the resampled slice about s * (n - 1) / 2.
    const float sx = static_cast<float>(kGrid / s.nx), sy = static_cast<float>(kGrid / s.ny);
    // The resampled centre index s * (n - 1) / 2 is normalised by 255 and shifted to [-0.5, 0.5].
    // For nx = 32: 8 * 31 / 2 = 124, and 124 / 255 - 0.5 ≈ -0.0137.
    e.fibulaCentreX = sx * (s.nx - 1) / 2.0f / (kGrid - 1) - 0.5f;
    e.fibulaCentreY = sy * (s.ny - 1) / 2.0f / (kGrid - 1) - 0.5f;
  }
  return e;
}

std::vector<float> ContourPoints() {
  using namespace mandible;
  const double kPi = 3.14159265358979323846;
  // The body's lowest height: -20 - 14 = -34 mm.
  const double z = BODY_CENTRE_Z - BODY_HEIGHT / 2;
  const double scale = 1.0 / 160.0;
  std::vector<float> p;
  auto add = [&](double x, double y) {
    p.push_back(static_cast<float>(x * scale));
    p.push_back(static_cast<float>(y * scale));
    p.push_back(static_cast<float>(z * scale));
  };
  // The points run from the left leg at y = 30 and 10, round the chin in steps of 30 degrees from
  // -90 to 90, then up the right leg. That gives 11 points, or 33 floats. At -90 degrees the point
  // is (-40, -10), and at 0 degrees it is (0, -50).
  add(-ARCH_RADIUS, 30.0);
  add(-ARCH_RADIUS, 10.0);
  for (int deg = -90; deg <= 90; deg += 30) {
    const double t = deg * kPi / 180.0;
    add(ARCH_RADIUS * std::sin(t), ARCH_CENTRE_Y - ARCH_RADIUS * std::cos(t));
  }
  add(ARCH_RADIUS, 10.0);
  add(ARCH_RADIUS, 30.0);
  return p;
}

} // namespace casegen
