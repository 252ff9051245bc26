// VolumeOccupancy: where in texture space the slice rows of one volume can
// draw anything at all. The volume is cut into bricks; a brick whose
// intensities, filtered with their neighbours, can only reach lookup-table
// entries of zero opacity (or lie below the table) shades every fragment
// transparent. The box around the other bricks lets the slicer keep the
// rasteriser off the empty rest of each slice.
//
// One instance per volume slot, kept by the texture uploads (GLVolumeGraphics)
// and read by the slicer; user-interface thread only. Texture coordinates
// run 0 .. 1 per axis, x fastest as the texels are stored.
#pragma once

#include <cstdint>
#include <vector>

class VolumeOccupancy {
public:
  // texels: VOLUME_TEXTURE_SIZE^3 intensity texels; those at or above
  // belowThreshold stand for voxels below the table.
  void SetIntensity(const uint16_t* texels, int belowThreshold);
  // LUT_TEXTURE_WIDTH RGBA entries.
  void SetLut(const uint8_t* rgba);

  // The box outside which no fragment can be non-transparent; all of space
  // until both the intensities and the table are known. Empty (lo > hi)
  // when nothing can show.
  const float* Lo() const { return m_lo; }
  const float* Hi() const { return m_hi; }

  // A box in texture space (the bounds as Lo() and Hi() have them).
  struct Box {
    float lo[3];
    float hi[3];
  };
  // Boxes whose union holds every fragment that can be non-transparent:
  // one per block of bricks holding any non-empty brick. Only meaningful
  // while Lo() and Hi() bound anything.
  const std::vector<Box>& Boxes() const { return m_boxes; }

private:
  void Update();

  std::vector<uint16_t> m_brickMin; // per brick, lowest intensity reaching it
  std::vector<uint16_t> m_brickMax; // and highest
  std::vector<int> m_opaqueBefore;  // table entries of non-zero opacity before each entry
  float m_lo[3] = {-1e30f, -1e30f, -1e30f};
  float m_hi[3] = {1e30f, 1e30f, 1e30f};
  std::vector<Box> m_boxes;
};

// The occupancy of VOLUME_MANDIBLE or VOLUME_FIBULA.
VolumeOccupancy& OccupancyOf(int slot);
