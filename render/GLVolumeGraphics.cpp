#include "render/GLVolumeGraphics.h"

#include <GL/glu.h>

#include <algorithm>
#include <atomic>

#include "core/LargeBlocks.h"
#include "core/Parallel.h"
#include "render/DriverTextureMemory.h"
#include "render/GLEntryPoints.h"
#include "render/ShaderUniforms.h"
#include "render/VolumeOccupancy.h"

unsigned int g_textureNames[TEXTURE_NAME_COUNT] = {};

namespace {

constexpr int kEdge = VOLUME_TEXTURE_SIZE;
constexpr size_t kVoxels = static_cast<size_t>(kEdge) * kEdge * kEdge;

void EnsureEntryPoints() {
  if (!glp::glActiveTexture || !glp::glTexImage3DEXT) LoadTextureEntryPoints();
}

void EnsureNames() {
  if (g_textureNames[0] == 0) GenerateTextureNames();
}

// Binds the texture of `unit` to `target` on that unit, with linear filters,
// the given wrap mode and environment mode.
void BindForUpload(int unit, GLenum target, GLint wrap, GLint envMode) {
  EnsureEntryPoints();
  EnsureNames();
  glp::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(target, g_textureNames[unit]);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  if (target == GL_TEXTURE_3D) glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
}

// Rows of one-byte and two-byte texels are packed tightly whatever their
// width; the default row alignment of 4 would read past the end of odd-sized
// mask and error volumes.
class TightUnpack {
public:
  TightUnpack() {
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_saved);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~TightUnpack() { glPixelStorei(GL_UNPACK_ALIGNMENT, m_saved); }
  TightUnpack(const TightUnpack&) = delete;
  TightUnpack& operator=(const TightUnpack&) = delete;

private:
  GLint m_saved = 4;
};

// texelBytes: bytes of one texel as the driver stores the internal format.
void Upload3D(int unit, GLenum internalFormat, size_t texelBytes, int nx, int ny, int nz, GLenum format, GLenum type,
              const void* data) {
  BindForUpload(unit, GL_TEXTURE_3D, GL_CLAMP, GL_MODULATE);
  TightUnpack tight;
  const size_t bytes = static_cast<size_t>(nx) * static_cast<size_t>(ny) * static_cast<size_t>(nz) * texelBytes;
  if (bytes < LARGE_BLOCK_MIN_BYTES) {
    glp::glTexImage3DEXT(GL_TEXTURE_3D, 0, internalFormat, nx, ny, nz, 0, format, type, data);
    return;
  }
  DriverTextureMemory prepared(bytes);
  glp::glTexImage3DEXT(GL_TEXTURE_3D, 0, internalFormat, nx, ny, nz, 0, format, type, data);
}

// Whether pred holds for any of the n values, on all cores; the chunks stop
// looking once a value is found.
template <class T, class Pred> bool AnyInParallel(const T* data, size_t n, Pred pred) {
  std::atomic<bool> found{false};
  ParallelFor(
      0, static_cast<int64_t>(n),
      [&](int64_t lo, int64_t hi) {
        constexpr int64_t kStep = int64_t{1} << 16;
        for (int64_t at = lo; at < hi && !found.load(std::memory_order_relaxed); at += kStep) {
          const int64_t end = std::min(hi, at + kStep);
          bool any = false;
          for (int64_t i = at; i < end; ++i) any |= pred(data[i]);
          if (any) found = true;
        }
      },
      int64_t{1} << 20);
  return found;
}

// A volume of zeros samples as zero everywhere, inside and on the clamped
// border alike: a single zero texel stands for it until values arrive, and
// spares a texture of the whole volume that nothing would see.
template <class T>
void UploadZeroOrWhole(int unit, GLenum internalFormat, GLenum type, int nx, int ny, int nz, const T* data) {
  const size_t n = static_cast<size_t>(nx) * static_cast<size_t>(ny) * static_cast<size_t>(nz);
  if (!AnyInParallel(data, n, [](T v) { return v != 0; })) {
    const T zero = 0;
    Upload3D(unit, internalFormat, sizeof(T), 1, 1, 1, GL_LUMINANCE, type, &zero);
  } else {
    Upload3D(unit, internalFormat, sizeof(T), nx, ny, nz, GL_LUMINANCE, type, data);
  }
  glp::glActiveTexture(GL_TEXTURE0);
}

// First intensity texel that stands for a voxel below the table's low end:
// texels are (voxel - low) wrapped to 16 bits, and only voxels below the low
// end wrap, to 32768 - low and above.
int WrapThreshold(int low) {
  const long t = 32768L - low;
  return t < 0 ? 0 : (t > 65536 ? 65536 : static_cast<int>(t));
}

// Uploads the below-table volume of a slot: each intensity texel (L) beside
// 1 (65535) where it stands for a voxel below the table and 0 elsewhere (A).
// Both channels are filtered with the same weights, so the shader can take
// the wrapped share back out of the filtered intensity, and the slice rows
// read both with one fetch. A volume without such voxels gets a single
// zero texel instead.
void UploadBelowTable(int slot, const uint16_t* texels, int low) {
  const int threshold = WrapThreshold(low);
  const bool any = AnyInParallel(texels, kVoxels, [threshold](uint16_t t) { return t >= threshold; });
  SetVolumeHasBelowTable(slot, any);
  const int unit = slot == VOLUME_MANDIBLE ? UNIT_MANDIBLE_BELOW_LUT : UNIT_FIBULA_BELOW_LUT;
  if (!any) {
    const uint16_t zero[2] = {0, 0};
    Upload3D(unit, GL_LUMINANCE16_ALPHA16, 4, 1, 1, 1, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT, zero);
    return;
  }
  // Every pair is written: a block of fresh huge pages, filled on all cores.
  LargeArray<uint16_t> pairs = MakeLargeArray<uint16_t>(2 * kVoxels);
  uint16_t* out = pairs.get();
  ParallelFor(0, static_cast<int64_t>(kVoxels), [&](int64_t lo, int64_t hi) {
    for (int64_t i = lo; i < hi; ++i) {
      out[2 * i] = texels[i];
      out[2 * i + 1] = texels[i] >= threshold ? 0xFFFF : 0;
    }
  });
  Upload3D(unit, GL_LUMINANCE16_ALPHA16, 4, kEdge, kEdge, kEdge, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT, out);
}

bool ValidSlot(int slot) { return slot == VOLUME_MANDIBLE || slot == VOLUME_FIBULA; }

} // namespace

void GenerateTextureNames() {
  if (g_textureNames[0] != 0) glDeleteTextures(TEXTURE_NAME_COUNT, g_textureNames);
  glGenTextures(TEXTURE_NAME_COUNT, g_textureNames);
}

void BindVolumeTextures() {
  EnsureEntryPoints();
  if (g_textureNames[0] == 0) return;
  const int units3D[] = {UNIT_MANDIBLE_GRAY, UNIT_FIBULA_GRAY,  UNIT_MANDIBLE_BELOW_LUT, UNIT_FIBULA_BELOW_LUT,
                         UNIT_FIBULA_MASK,   UNIT_FIBULA_ERROR, UNIT_MANDIBLE_GRAD,      UNIT_FIBULA_GRAD};
  const int units2D[] = {UNIT_MANDIBLE_LUT, UNIT_FIBULA_LUT, UNIT_ERROR_LUT};
  for (int unit : units3D) {
    glp::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_3D, g_textureNames[unit]);
  }
  for (int unit : units2D) {
    glp::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, g_textureNames[unit]);
  }
  glp::glActiveTexture(GL_TEXTURE0);
}

void GLVolumeGraphics::UploadIntensity(int slot, const uint16_t* texels) {
  if (!ValidSlot(slot) || !texels) return;
  UploadBelowTable(slot, texels, m_belowLow[slot]);
  OccupancyOf(slot).SetIntensity(texels, WrapThreshold(m_belowLow[slot]));
  const int unit = slot == VOLUME_MANDIBLE ? UNIT_MANDIBLE_GRAY : UNIT_FIBULA_GRAY;
  Upload3D(unit, GL_INTENSITY16, 2, kEdge, kEdge, kEdge, GL_LUMINANCE, GL_UNSIGNED_SHORT, texels);
}

void GLVolumeGraphics::UploadLut(int slot, const uint8_t* rgba, int lutLow) {
  if (!ValidSlot(slot) || !rgba) return;
  BindForUpload(slot == VOLUME_MANDIBLE ? UNIT_MANDIBLE_LUT : UNIT_FIBULA_LUT, GL_TEXTURE_2D, GL_REPEAT, GL_REPLACE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, LUT_TEXTURE_WIDTH, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  OccupancyOf(slot).SetLut(rgba);

  // Intensity texels uploaded from now on are taken to be made against this
  // low end (those of a case are made before its table is read, against the
  // default low end, which the tables must have).
  m_belowLow[slot] = lutLow;
  glp::glActiveTexture(GL_TEXTURE0);
}

void GLVolumeGraphics::UploadGradient(int slot, const uint8_t* rgba) {
  if (!ValidSlot(slot) || !rgba) return;
  const int unit = slot == VOLUME_MANDIBLE ? UNIT_MANDIBLE_GRAD : UNIT_FIBULA_GRAD;
  Upload3D(unit, GL_RGBA, 4, kEdge, kEdge, kEdge, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void GLVolumeGraphics::UploadMask(int nx, int ny, int nz, const uint8_t* data) {
  if (nx <= 0 || ny <= 0 || nz <= 0 || !data) return;
  UploadZeroOrWhole(UNIT_FIBULA_MASK, GL_INTENSITY8, GL_UNSIGNED_BYTE, nx, ny, nz, data);
}

void GLVolumeGraphics::UploadError(int nx, int ny, int nz, const uint16_t* data) {
  if (nx <= 0 || ny <= 0 || nz <= 0 || !data) return;
  UploadZeroOrWhole(UNIT_FIBULA_ERROR, GL_INTENSITY16, GL_UNSIGNED_SHORT, nx, ny, nz, data);
}

void GLVolumeGraphics::UploadErrorLut(const uint8_t* rgba) {
  if (!rgba) return;
  BindForUpload(UNIT_ERROR_LUT, GL_TEXTURE_2D, GL_CLAMP_TO_EDGE, GL_REPLACE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ERROR_LUT_SIZE, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glp::glActiveTexture(GL_TEXTURE0);
}

Vector3f GLVolumeGraphics::UnprojectAtDepth(int windowX, int windowY) {
  GLint viewport[4] = {0, 0, 0, 0};
  GLdouble modelview[16];
  GLdouble projection[16];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  GLfloat depth = 1024.0f;
  glReadPixels(windowX, windowY, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  GLdouble x = 0.0, y = 0.0, z = 0.0;
  gluUnProject(windowX, windowY, depth, modelview, projection, viewport, &x, &y, &z);
  return Vector3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}
