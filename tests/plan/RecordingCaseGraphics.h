// Case graphics for tests: logs every call in order (graphics steps and
// texture uploads alike) without copying the large uploads, keeps the error
// colour table, checks that the uploaded mask and error volumes are zero,
// and hands out a token slicer whose deletions it counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/VolumeGraphics.h"
#include "plan/CaseGraphics.h"

class RecordingCaseGraphics : public CaseGraphics, public VolumeGraphics {
public:
  // CaseGraphics
  void ShareContexts() override { log.push_back("ShareContexts"); }
  VolumeGraphics* TextureSink() override { return this; }
  void CopyMainStateToFibulaContext() override { log.push_back("CopyMainState"); }
  ForeignPtr<VolumeSlicer> CreateSlicer() override {
    log.push_back("CreateSlicer");
    return ForeignPtr<VolumeSlicer>(reinterpret_cast<VolumeSlicer*>(&s_token),
                                    [](VolumeSlicer*) { ++s_slicersDeleted; });
  }

  // VolumeGraphics
  void UploadIntensity(int slot, const uint16_t*) override { log.push_back("Intensity " + std::to_string(slot)); }
  void UploadLut(int slot, const uint8_t*, int) override { log.push_back("Lut " + std::to_string(slot)); }
  void UploadGradient(int slot, const uint8_t*) override { log.push_back("Gradient " + std::to_string(slot)); }
  void UploadMask(int nx, int ny, int nz, const uint8_t* data) override {
    log.push_back("Mask " + Dims(nx, ny, nz));
    maskZero = AllZero(data, int64_t{nx} * ny * nz);
  }
  void UploadError(int nx, int ny, int nz, const uint16_t* data) override {
    log.push_back("Error " + Dims(nx, ny, nz));
    errorZero = AllZero(data, int64_t{nx} * ny * nz);
  }
  void UploadErrorLut(const uint8_t* rgba) override {
    log.push_back("ErrorLut");
    errorLut.assign(rgba, rgba + ERROR_LUT_SIZE * 4);
  }
  Vector3f UnprojectAtDepth(int, int) override { return Vector3f(); }

  std::vector<std::string> log;
  std::vector<uint8_t> errorLut;
  bool maskZero = false;
  bool errorZero = false;
  static inline int s_slicersDeleted = 0;

private:
  static std::string Dims(int nx, int ny, int nz) {
    return std::to_string(nx) + "x" + std::to_string(ny) + "x" + std::to_string(nz);
  }
  template <class T> static bool AllZero(const T* p, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
      if (p[i] != 0) return false;
    return true;
  }
  static inline int s_token = 0;
};
