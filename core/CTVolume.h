// CTVolume: one CT volume of a case (the mandible or the fibula): voxel
// counts, physical extents (mm) and normalised extents (model units), the
// signed 16-bit voxels and the RGBA lookup table that maps a voxel value to
// colour and opacity. It also builds the volume's textures (through a
// VolumeGraphics object, so this type stays free of OpenGL) and finds the
// first opaque point under the mouse (PickSurface).
//
// Owned by the document, two per case. Filled on the user-interface thread by
// ReadHeader, ReadRaw and ReadLut in this order; read-only afterwards, when
// any thread may read it without a lock.
//
// Model space: the volume is centred at the origin; along an axis of n voxels
// and normalised extent e, voxel index i lies at (i / (n - 1)) * e - e / 2,
// and a position p falls into voxel trunc((p + e / 2) / e * (n - 1)). One
// model unit is m_maxExtent mm.
//
// Lookup table: after a successful ReadLut the table always begins at the
// voxel value LUT_DEFAULT_LOW (-1024) and holds at least LUT_MIN_ENTRIES
// (6143) entries, whatever range the file declared (see ReadLut). Index it
// through LutIndex/LutAlpha, which clamp values outside the table to its
// first or last entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/LargeBlocks.h"
#include "core/Vector3f.h"
#include "core/VolumeGraphics.h"

constexpr int LUT_DEFAULT_LOW = -1024;
constexpr int LUT_DEFAULT_HIGH = 5119;
// Entries every table holds: the values -1024 to 5118.
constexpr int LUT_MIN_ENTRIES = LUT_DEFAULT_HIGH - LUT_DEFAULT_LOW;

class CTVolume {
public:
  // Largest voxel count a volume accepts: a raw file must stay below 2 GiB.
  static constexpr int64_t MAX_VOXELS = INT32_MAX / 2;
  // Most voxels along one axis: the cutting guide's region grow queues
  // 16-bit coordinates.
  static constexpr int MAX_DIMENSION = 32767;
  // Smallest voxel spacing (mm), 0.1 micrometre: far below any CT of bone,
  // and far above where the guide's margins (2 mm and 20 mm counted in
  // voxels, as int) would overflow (about 1e-8 mm).
  static constexpr float MIN_SPACING_MM = 1e-4f;
  // Longest word of a header.
  static constexpr size_t MAX_HEADER_WORD = 255;
  // Largest range a lookup-table file may declare: every 16-bit value.
  static constexpr int64_t MAX_LUT_RANGE = 65536;

  CTVolume() = default;
  CTVolume(const CTVolume&) = delete;
  CTVolume& operator=(const CTVolume&) = delete;

  // Graphics side that receives the textures; not owned, may be null (the
  // volume then computes its data but builds and uploads no texture).
  void SetGraphics(VolumeGraphics* graphics) { m_pGraphics = graphics; }
  VolumeGraphics* Graphics() const { return m_pGraphics; }

  // Stores the counts and spacings (mm), computes the extents and replaces
  // the voxel block by a new one of nx * ny * nz values (contents undefined).
  // False, with the volume unchanged, for counts below 1 or above
  // MAX_DIMENSION, more than MAX_VOXELS voxels, or spacings that are not
  // finite, are below MIN_SPACING_MM or give an extent that is not finite.
  bool SetDimensions(int nx, int ny, int nz, float sx, float sy, float sz);

  // Reads a text header: two lines "w w NX w NY w NZ w" and
  // "w w SX w w SY w w SZ w" (w: any word of at most 255 characters, line
  // breaks count as blanks; the last word of the second line may be absent).
  // False, with the volume unchanged, when the file cannot be opened, a number
  // is missing or not a number, a word is too long, or SetDimensions refuses
  // the values.
  bool ReadHeader(const std::string& path);

  // Reads exactly 2 * nx * ny * nz bytes of little-endian int16 voxels
  // (x fastest, then y, then z), then resamples them to the 256^3 texture
  // grid and uploads the intensity texture of the slot (MakeVolumeTexture).
  // False, with the voxels unchanged, when no header was read, the file
  // cannot be opened or read, or its size differs.
  bool ReadRaw(const std::string& path, int slot);

  // Reads a lookup-table file ("low high" then high - low groups "r g b a")
  // and uploads the lookup-table texture of the slot. Entries the file does
  // not supply are 0. The stored table is re-based to begin at -1024 and
  // padded with zero entries to at least 6143 entries: entries of values
  // below -1024 are dropped, values the file does not cover are transparent.
  // False, with the volume and textures unchanged, when the file cannot be
  // opened, low or high is missing or not an integer, or the range is empty,
  // reversed or larger than MAX_LUT_RANGE.
  bool ReadLut(const std::string& path, int slot);

  // Trilinear resampling of a source of nx * ny * nz voxels into a target of
  // X * Y * Z voxels (both x fastest), single precision, rounded half away
  // from zero. False, target untouched, when a pointer is null or a source
  // count is below 1. Runs over all cores; the result does not depend on the
  // thread count.
  static bool Resample(int nx, int ny, int nz, const short* source, uint16_t X, uint16_t Y, uint16_t Z, short* target);

  // Resamples the voxels to VOLUME_TEXTURE_SIZE^3 (the extents stay) and
  // uploads the intensity texels (voxel - m_lutLow, wrapped to 16 bits) for
  // slot VOLUME_MANDIBLE or VOLUME_FIBULA; any other slot uploads nothing.
  void MakeVolumeTexture(int slot);
  // Uploads the first LUT_TEXTURE_WIDTH lookup-table entries of the slot.
  void MakeLutTexture(int slot);
  // Builds the packed gradient texture (bytes gx, gy, gz, 255 per voxel) and
  // uploads it. Requires the 256^3 grid. False, nothing uploaded, when the
  // voxels are not on that grid or the work block cannot be allocated.
  bool MakeGradientTexture(int slot);
  // Forward the document's fibula mask and shape-error volume (x fastest).
  void UploadMaskTexture(int nx, int ny, int nz, const uint8_t* data);
  void UploadErrorTexture(int nx, int ny, int nz, const uint16_t* data);

  // CPU pick: marches from the point under the window position (OpenGL
  // window coordinates, origin bottom left) along direction / 1024 (model
  // units) through the box of half size 0.5 * m_normExtent * scale, summing
  // the opacity bytes / 65536 of the voxels it samples, until the sum exceeds
  // threshold. True with point set when the march stops inside the box or
  // runs out of steps there; false, point unchanged, when it never enters the
  // box or leaves it, or the volume has no voxels, table or graphics.
  bool PickSurface(int windowX, int windowY, float threshold, Vector3f direction, Vector3f& point,
                   Vector3f scale) const;
  // The march of PickSurface from a given start point (model units).
  bool MarchPick(Vector3f start, float threshold, Vector3f direction, Vector3f& point, Vector3f scale) const;

  // Voxel count, and the voxel (i, j, k); indices must be in range.
  int64_t VoxelCount() const { return int64_t{m_nx} * m_ny * m_nz; }
  short Voxel(int i, int j, int k) const { return m_pVoxels[(int64_t{k} * m_ny + j) * m_nx + i]; }
  // Entries of the lookup table (0 when none was read).
  int LutEntryCount() const { return m_pLut ? m_lutHigh - m_lutLow : 0; }
  // Table entry of a voxel value, clamped to the table; requires a table.
  int LutIndex(int value) const {
    const int e = value - m_lutLow;
    const int last = m_lutHigh - m_lutLow - 1;
    return e < 0 ? 0 : (e > last ? last : e);
  }
  // Opacity byte and RGBA bytes of a voxel value; requires a table.
  unsigned char LutAlpha(int value) const { return m_pLut[LutIndex(value) * 4 + 3]; }
  const unsigned char* LutEntry(int value) const { return &m_pLut[LutIndex(value) * 4]; }

  // The fields. Written only by the readers above.
  int m_nx = 0;
  int m_ny = 0;
  int m_nz = 0;
  Vector3f m_normExtent;                   // physical extents / m_maxExtent; largest component 1
  Vector3f m_physExtent;                   // mm: voxel count times spacing per axis
  float m_maxExtent = 0;                   // mm: largest physical extent, one model unit
  int m_lutLow = LUT_DEFAULT_LOW;          // voxel value of table entry 0
  int m_lutHigh = LUT_DEFAULT_HIGH;        // end of the table: m_lutHigh - m_lutLow entries
  LargeArray<short> m_pVoxels;             // m_nx * m_ny * m_nz values, x fastest
  std::unique_ptr<unsigned char[]> m_pLut; // R, G, B, A per entry

private:
  // Counts and extents of SetDimensions without touching the voxels.
  void SetExtents(int nx, int ny, int nz, float sx, float sy, float sz);

  VolumeGraphics* m_pGraphics = nullptr;
};

// Uploads the ERROR_LUT_SIZE RGBA entries of the shape-error colour scale
// (nothing when graphics is null).
void MakeErrorLutTexture(VolumeGraphics* graphics, const uint8_t* rgba);
