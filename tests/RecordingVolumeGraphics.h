// A VolumeGraphics that keeps a copy of everything uploaded to it and answers
// picks with a start point set by the test.
#pragma once

#include <cstdint>
#include <vector>

#include "core/VolumeGraphics.h"

// Keeps a copy of every upload as an Upload value in one vector per kind, so a test can inspect
// texels after the caller's buffer is gone, and answers every pick with pickStart while noting the
// window point and a call count. Intensity and gradient uploads are full cubes, LUT uploads one
// row, and mask and error uploads take their own sizes.
class RecordingVolumeGraphics : public VolumeGraphics {
public:
  // One upload: slot is -1 for kinds without one, and the data goes into words for 16-bit kinds or
  // bytes for 8-bit kinds, leaving the other vector empty.
  struct Upload {
    int slot = -1;
    int nx = 0, ny = 0, nz = 0;
    int lutLow = 0;
    std::vector<uint16_t> words;
    std::vector<uint8_t> bytes;
  };

  void UploadIntensity(int slot, const uint16_t* texels) override {
    intensity.push_back(Upload{slot,
                               VOLUME_TEXTURE_SIZE,
                               VOLUME_TEXTURE_SIZE,
                               VOLUME_TEXTURE_SIZE,
                               0,
                               std::vector<uint16_t>(texels, texels + kCube),
                               {}});
  }
  void UploadLut(int slot, const uint8_t* rgba, int lutLow) override {
    lut.push_back(
        Upload{slot, LUT_TEXTURE_WIDTH, 1, 1, lutLow, {}, std::vector<uint8_t>(rgba, rgba + LUT_TEXTURE_WIDTH * 4)});
  }
  // RGBA gradients hold 4 bytes per texel, so kCube * 4 bytes are copied.
  void UploadGradient(int slot, const uint8_t* rgba) override {
    gradient.push_back(Upload{slot,
                              VOLUME_TEXTURE_SIZE,
                              VOLUME_TEXTURE_SIZE,
                              VOLUME_TEXTURE_SIZE,
                              0,
                              {},
                              std::vector<uint8_t>(rgba, rgba + kCube * 4)});
  }
  void UploadMask(int nx, int ny, int nz, const uint8_t* data) override {
    // Widened to size_t before multiplying, so a large volume's product is not formed in int.
    const size_t n = static_cast<size_t>(nx) * ny * nz;
    mask.push_back(Upload{-1, nx, ny, nz, 0, {}, std::vector<uint8_t>(data, data + n)});
  }
  void UploadError(int nx, int ny, int nz, const uint16_t* data) override {
    const size_t n = static_cast<size_t>(nx) * ny * nz;
    error.push_back(Upload{-1, nx, ny, nz, 0, std::vector<uint16_t>(data, data + n), {}});
  }
  void UploadErrorLut(const uint8_t* rgba) override {
    errorLut.push_back(Upload{-1, ERROR_LUT_SIZE, 1, 1, 0, {}, std::vector<uint8_t>(rgba, rgba + ERROR_LUT_SIZE * 4)});
  }
  // Returns pickStart whatever the window point is.
  Vector3f UnprojectAtDepth(int windowX, int windowY) override {
    lastWindowX = windowX;
    lastWindowY = windowY;
    ++unprojectCalls;
    return pickStart;
  }

  // Total over all six kinds.
  size_t UploadCount() const {
    return intensity.size() + lut.size() + gradient.size() + mask.size() + error.size() + errorLut.size();
  }

  std::vector<Upload> intensity, lut, gradient, mask, error, errorLut;
  Vector3f pickStart;
  int lastWindowX = 0, lastWindowY = 0, unprojectCalls = 0;

private:
  // Texels in one cube; size_t{} makes the whole product size_t.
  static constexpr size_t kCube = size_t{VOLUME_TEXTURE_SIZE} * VOLUME_TEXTURE_SIZE * VOLUME_TEXTURE_SIZE;
};
