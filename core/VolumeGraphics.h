// VolumeGraphics: what a CT volume needs from the graphics side, without
// naming OpenGL. The rendering module implements it with textures in the
// shared contexts of the two views; tests implement it with a recorder.
//
// Every call runs on the user-interface thread. Data pointers are only
// valid during the call.
#pragma once

#include <cstdint>

#include "core/Vector3f.h"

// Texture slots of the two volumes of a case.
constexpr int VOLUME_MANDIBLE = 0;
constexpr int VOLUME_FIBULA = 1;
// Edge of the cubic intensity and gradient textures, in texels.
constexpr int VOLUME_TEXTURE_SIZE = 256;
// Entries of the lookup-table texture.
constexpr int LUT_TEXTURE_WIDTH = 4096;
// Entries of the shape-error colour table.
constexpr int ERROR_LUT_SIZE = 256;

class VolumeGraphics {
public:
  virtual ~VolumeGraphics() = default;

  // VOLUME_TEXTURE_SIZE^3 intensity texels (voxel - lookup-table low end,
  // wrapped to 16 bits), x fastest. slot is VOLUME_MANDIBLE or VOLUME_FIBULA.
  virtual void UploadIntensity(int slot, const uint16_t* texels) = 0;
  // LUT_TEXTURE_WIDTH RGBA entries. lutLow is the voxel value of entry 0,
  // given so that the renderer can keep values below the table transparent.
  virtual void UploadLut(int slot, const uint8_t* rgba, int lutLow) = 0;
  // VOLUME_TEXTURE_SIZE^3 RGBA gradient texels, x fastest.
  virtual void UploadGradient(int slot, const uint8_t* rgba) = 0;
  // Fibula mask (one byte per voxel) and shape error (16 bits per voxel).
  virtual void UploadMask(int nx, int ny, int nz, const uint8_t* data) = 0;
  virtual void UploadError(int nx, int ny, int nz, const uint16_t* data) = 0;
  // ERROR_LUT_SIZE RGBA entries of the error colour scale.
  virtual void UploadErrorLut(const uint8_t* rgba) = 0;

  // Start of a CPU pick: the window point (OpenGL window coordinates, origin
  // bottom left) unprojected at the depth-buffer value found there, with the
  // current viewport and matrices of the view.
  virtual Vector3f UnprojectAtDepth(int windowX, int windowY) = 0;
};
