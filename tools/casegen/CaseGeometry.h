// CaseGeometry: the synthetic case that tests, benchmarks and the demo run
// on. Two CT volumes of int16 HU values: a mandible-like bone (a U-shaped
// body and two rami) and a fibula-like straight cylinder along z, each with a
// cortical shell (SHELL_HU) around marrow (MARROW_HU) in air (AIR_HU), of
// known sizes in mm. Both are symmetric about the volume centre across x (the
// fibula across y too).
//
// Positions here are in mm with the origin at the volume centre: voxel index
// i of n along an axis of spacing s lies at (i - (n - 1) / 2) * s.
//
// The tiny sizes use voxel counts of 32, 64 and 128, so that the resampling
// to the 256^3 texture grid steps by a power of two (2, 4 or 8) on every
// axis. The outcome of case loading can then be worked out by hand (see
// ResampledOpaqueRange): the expected values below are computed that way, not
// by resampling.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace casegen {

// Voxel values, HU.
constexpr short AIR_HU = -1024;
constexpr short MARROW_HU = 500;
constexpr short SHELL_HU = 1500;

// The shipped lookup tables: values -1024 to 5118; alpha 0 below
// LUT_RAMP_START, a linear ramp, alpha 1 (byte 255) from LUT_OPAQUE_FROM up.
// Marrow and shell are opaque, air transparent. On the tiny grids, every
// sample that blends shell with air along one axis lies outside the ramp, so
// "alpha 255" and "alpha at least 1" select the same extremes.
constexpr int LUT_LOW = -1024;
constexpr int LUT_HIGH = 5119;
constexpr int LUT_RAMP_START = 250;
constexpr int LUT_OPAQUE_FROM = 300;

// Mandible, mm. The body is a band of BODY_WIDTH (across the curve) by
// BODY_HEIGHT (z) around a U-shaped curve in the plane z = BODY_CENTRE_Z: a
// half circle of ARCH_RADIUS around (0, ARCH_CENTRE_Y) on the low-y side
// (the chin), continued by two straight legs at x = +-ARCH_RADIUS up to
// y = BODY_BACK_Y. The rami are boxes on the legs, RAMUS_FRONT_Y to
// BODY_BACK_Y, rising from BODY_CENTRE_Z to RAMUS_TOP_Z.
namespace mandible {
constexpr double ARCH_RADIUS = 40.0;
constexpr double ARCH_CENTRE_Y = -10.0;
constexpr double BODY_WIDTH = 12.0;
constexpr double BODY_HEIGHT = 28.0;
constexpr double BODY_CENTRE_Z = -20.0;
constexpr double BODY_BACK_Y = 45.0;
constexpr double RAMUS_FRONT_Y = 25.0;
constexpr double RAMUS_TOP_Z = 30.0;
constexpr double SHELL = 3.0;
} // namespace mandible

// Fibula, mm: a cylinder of RADIUS along z through x = y = 0, from -HALF_LENGTH
// to HALF_LENGTH, closed by shell at both ends.
namespace fibula {
constexpr double RADIUS = 9.0;
constexpr double HALF_LENGTH = 130.0;
constexpr double SHELL = 3.0;
} // namespace fibula

enum class CaseSize { Tiny, Demo };

// Voxel counts and spacings (mm) of one volume.
struct VolumeLayout {
  int nx, ny, nz;
  float sx, sy, sz;
  int64_t Count() const { return int64_t{nx} * ny * nz; }
};

// Tiny: mandible 64 x 64 x 32 at 2.5 mm (160 x 160 x 80 mm), fibula
// 32 x 32 x 128 at 1.5, 1.5, 2.5 mm (48 x 48 x 320 mm).
// Demo: mandible 400 x 400 x 200 at 0.4 mm (160 x 160 x 80 mm), fibula
// 160 x 160 x 400 at 0.8 mm (128 x 128 x 320 mm).
VolumeLayout MandibleLayout(CaseSize size);
VolumeLayout FibulaLayout(CaseSize size);

// Value at a position (mm, origin at the volume centre).
short MandibleValueAt(double x, double y, double z);
short FibulaValueAt(double x, double y, double z);

// The voxels of a volume, x fastest, then y, then z.
std::vector<short> MakeMandibleVoxels(const VolumeLayout& volume);
std::vector<short> MakeFibulaVoxels(const VolumeLayout& volume);

// Inclusive index range.
struct IndexRange {
  int lo = 0;
  int hi = -1;
  bool operator==(const IndexRange&) const = default;
};

// Per axis, the first and last index holding a voxel other than air.
void BoneBounds(const std::vector<short>& voxels, const VolumeLayout& volume, IndexRange bounds[3]);

// Indices of the 256-voxel texture grid that the resampling turns opaque for
// a run of bone from source index range.lo to range.hi along an axis of n
// source voxels, whose end voxels are shell with air beyond. With the step
// s = 256 / n a power of two from 1 to 32, a target index t samples the
// source at t / s; blends of shell and air stay above LUT_OPAQUE_FROM while
// the shell's weight exceeds one half, and fall below LUT_RAMP_START from
// one half on. So the run grows by s / 2 - 1 target voxels on each side:
// [s * lo - (s / 2 - 1), s * hi + (s / 2 - 1)]. False for other n.
bool ResampledOpaqueRange(IndexRange range, int n, IndexRange& target);

// What case loading finds for the tiny case, worked out by hand.
struct TinyExpectations {
  // Mandible: opaque (alpha 255) voxel ranges of the 256^3 grid per axis,
  // and the centre of the opaque box in model units.
  IndexRange mandibleOpaque[3];
  float mandibleBoxCentre[3];
  // Mandible normalised extents and largest extent (mm).
  float mandibleNormExtent[3];
  float mandibleMaxExtent;
  // Fibula: the first occupied slice of the 256 slices, the first empty
  // slice after it (the last slice of the centre line), and the centre
  // point of every occupied slice in normalised volume coordinates
  // [-0.5, 0.5]: x and y are the same on all of them, z = k / 255 - 0.5.
  int fibulaFirstSlice;
  int fibulaLastSlice;
  float fibulaCentreX;
  float fibulaCentreY;
  float fibulaNormExtent[3];
  float fibulaMaxExtent;
};
TinyExpectations ComputeTinyExpectations();

// A few points along the lower border of the mandible body, model units
// (mm / 160, the mandible's largest extent).
std::vector<float> ContourPoints();

} // namespace casegen
