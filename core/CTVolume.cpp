#include "core/CTVolume.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/BufferHolder.h"
#include "core/Parallel.h"
#include "platform/CLocale.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads blank-separated words from a text file. A word longer than maxLength
// is read to its end and reported as too long, never stored past the limit.
class WordReader {
public:
  WordReader(std::FILE* file, size_t maxLength) : m_file(file), m_maxLength(maxLength) {}

  // False at the end of the file.
  bool Next(std::string& word, bool& tooLong) {
    word.clear();
    tooLong = false;
    int c = std::getc(m_file);
    while (c != EOF && IsBlank(c)) c = std::getc(m_file);
    if (c == EOF) return false;
    while (c != EOF && !IsBlank(c)) {
      if (word.size() < m_maxLength)
        word.push_back(static_cast<char>(c));
      else
        tooLong = true;
      c = std::getc(m_file);
    }
    return true;
  }

private:
  std::FILE* m_file;
  size_t m_maxLength;
};

// Whole word as a decimal integer (an optional sign), within int.
bool ParseInt(const std::string& word, int& value) {
  const char* b = word.data();
  const char* e = b + word.size();
  if (b != e && *b == '+') ++b;
  if (b == e) return false;
  const auto r = std::from_chars(b, e, value);
  return r.ec == std::errc() && r.ptr == e;
}

// Whole word as a number in the C locale, narrowed to a finite float.
bool ParseFloat(const std::string& word, float& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  const double d = platform::StrToDoubleC(word.c_str(), &end);
  if (end != word.c_str() + word.size()) return false;
  if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
  value = static_cast<float>(d);
  return true;
}

// The integer part of v taken modulo 256, as the stored byte.
unsigned char ByteOf(float v) {
  double m = std::fmod(std::trunc(static_cast<double>(v)), 256.0);
  if (m < 0) m += 256.0;
  return static_cast<unsigned char>(m);
}

bool ValidSlot(int slot) { return slot == VOLUME_MANDIBLE || slot == VOLUME_FIBULA; }

// Byte of one central difference of the gradient texture.
inline uint8_t GradientByte(int d) {
  const int v = static_cast<int>(static_cast<float>(d) + 255.0f) / 2;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Per-axis source indices and weights of the resampling.
struct ResampleAxis {
  std::vector<int> i0, i1;
  std::vector<float> w0, w1;

  ResampleAxis(int n, int targetCount) {
    const size_t t = static_cast<size_t>(targetCount);
    i0.resize(t);
    i1.resize(t);
    w0.resize(t);
    w1.resize(t);
    const float step = static_cast<float>(targetCount) / static_cast<float>(n);
    for (int k = 0; k < targetCount; ++k) {
      const float u = static_cast<float>(k) / step;
      int lo = static_cast<int>(u);
      if (lo > n - 1) lo = n - 1;
      const float f = u - static_cast<float>(lo);
      i0[static_cast<size_t>(k)] = lo;
      i1[static_cast<size_t>(k)] = lo < n - 1 ? lo + 1 : lo;
      w0[static_cast<size_t>(k)] = 1.0f - f;
      w1[static_cast<size_t>(k)] = f;
    }
  }
};

inline short RoundToShort(float v) {
  float r = v >= 0.0f ? v + 0.5f : v - 0.5f;
  if (r > 32767.0f) r = 32767.0f;
  if (r < -32768.0f) r = -32768.0f;
  return static_cast<short>(static_cast<int>(r));
}

} // namespace

bool CTVolume::SetDimensions(int nx, int ny, int nz, float sx, float sy, float sz) {
  if (nx < 1 || ny < 1 || nz < 1) return false;
  if (nx > MAX_VOXELS || int64_t{nx} * ny > MAX_VOXELS || int64_t{nx} * ny * nz > MAX_VOXELS) return false;
  for (float s : {sx, sy, sz})
    if (!std::isfinite(s) || s <= 0.0f) return false;
  for (float e : {static_cast<float>(nx) * sx, static_cast<float>(ny) * sy, static_cast<float>(nz) * sz})
    if (!std::isfinite(e)) return false;
  // The pages of a large block are only touched by the reader that fills
  // them, so a header followed by a raw read costs one block.
  auto block = MakeLargeArray<short>(static_cast<size_t>(int64_t{nx} * ny * nz));
  SetExtents(nx, ny, nz, sx, sy, sz);
  m_pVoxels = std::move(block);
  return true;
}

void CTVolume::SetExtents(int nx, int ny, int nz, float sx, float sy, float sz) {
  m_nx = nx;
  m_ny = ny;
  m_nz = nz;
  m_physExtent = Vector3f(static_cast<float>(nx) * sx, static_cast<float>(ny) * sy, static_cast<float>(nz) * sz);
  m_maxExtent = std::max(m_physExtent.x, std::max(m_physExtent.y, m_physExtent.z));
  m_normExtent = Vector3f(m_physExtent.x / m_maxExtent, m_physExtent.y / m_maxExtent, m_physExtent.z / m_maxExtent);
}

bool CTVolume::ReadHeader(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "r"));
  if (!file) return false;
  // Word positions of the numbers: "w w NX w NY w NZ w" then
  // "w w SX w w SY w w SZ w".
  constexpr int kCountAt[3] = {2, 4, 6};
  constexpr int kSpacingAt[3] = {10, 13, 16};
  constexpr int kWordsNeeded = 17; // the trailing word may be missing
  constexpr int kWordsRead = 18;
  WordReader reader(file.get(), MAX_HEADER_WORD);
  std::vector<std::string> words;
  std::string word;
  bool tooLong = false;
  while (static_cast<int>(words.size()) < kWordsRead && reader.Next(word, tooLong)) {
    if (tooLong) return false;
    words.push_back(word);
  }
  if (static_cast<int>(words.size()) < kWordsNeeded) return false;
  int n[3];
  float s[3];
  for (int a = 0; a < 3; ++a) {
    if (!ParseInt(words[static_cast<size_t>(kCountAt[a])], n[a])) return false;
    if (!ParseFloat(words[static_cast<size_t>(kSpacingAt[a])], s[a])) return false;
  }
  return SetDimensions(n[0], n[1], n[2], s[0], s[1], s[2]);
}

bool CTVolume::ReadRaw(const std::string& path, int slot) {
  if (m_nx < 1 || m_ny < 1 || m_nz < 1 || !m_pVoxels) return false;
  const int64_t count = VoxelCount();
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  struct stat st {};
  if (::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<int64_t>(st.st_size) != count * 2) return false;

  auto block = MakeLargeArray<short>(static_cast<size_t>(count));
  // Read in pieces over all cores: copying out of the page cache and the
  // first touch of the new block's pages both go faster in parallel.
  const int fd = ::fileno(file.get());
  const int64_t bytes = count * 2;
  constexpr int64_t kPiece = int64_t{1} << 22;
  std::atomic<bool> failed{false};
  ParallelFor(0, (bytes + kPiece - 1) / kPiece, [&](int64_t lo, int64_t hi) {
    char* base = reinterpret_cast<char*>(block.get());
    int64_t at = lo * kPiece;
    const int64_t end = std::min(hi * kPiece, bytes);
    while (at < end && !failed.load(std::memory_order_relaxed)) {
      const ssize_t got = ::pread(fd, base + at, static_cast<size_t>(end - at), static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        failed = true;
        break;
      }
      at += got;
    }
  });
  if (failed) return false;
  if constexpr (std::endian::native == std::endian::big) {
    ParallelFor(0, count, [&](int64_t lo, int64_t hi) {
      for (int64_t i = lo; i < hi; ++i) {
        const uint16_t v = static_cast<uint16_t>(block[static_cast<size_t>(i)]);
        block[static_cast<size_t>(i)] = static_cast<short>(static_cast<uint16_t>((v >> 8) | (v << 8)));
      }
    });
  }
  file.reset();
  m_pVoxels = std::move(block);
  MakeVolumeTexture(slot);
  return true;
}

bool CTVolume::ReadLut(const std::string& path, int slot) {
  FilePtr file(std::fopen(path.c_str(), "r"));
  if (!file) return false;
  // Numbers of a table are short; a longer word is not a number.
  WordReader reader(file.get(), 64);
  std::string word;
  bool tooLong = false;
  int low = 0;
  int high = 0;
  if (!reader.Next(word, tooLong) || tooLong || !ParseInt(word, low)) return false;
  if (!reader.Next(word, tooLong) || tooLong || !ParseInt(word, high)) return false;
  const int64_t range = int64_t{high} - low;
  if (range < 1 || range > MAX_LUT_RANGE) return false;

  // The rest of the system reads the table from -1024 on and at least 6143
  // entries far, and no voxel lies above 32767: store exactly that window.
  const int storedLow = LUT_DEFAULT_LOW;
  const int storedHigh = static_cast<int>(
      std::clamp<int64_t>(std::max<int64_t>(high, LUT_DEFAULT_HIGH), LUT_DEFAULT_HIGH, int64_t{INT16_MAX} + 1));
  const size_t entries = static_cast<size_t>(storedHigh - storedLow);
  auto table = std::make_unique<unsigned char[]>(entries * 4); // zero: unsupplied entries

  for (int64_t e = 0; e < range; ++e) {
    float c[4];
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) ok = reader.Next(word, tooLong) && !tooLong && ParseFloat(word, c[k]);
    if (!ok) break; // the file ends early or holds a non-number: the rest stays 0
    const float alpha = c[3] * 255.0f;
    if (!std::isfinite(alpha)) break;
    const int64_t value = low + e;
    if (value < storedLow || value >= storedHigh) continue;
    unsigned char* entry = &table[static_cast<size_t>(value - storedLow) * 4];
    entry[0] = ByteOf(c[0]);
    entry[1] = ByteOf(c[1]);
    entry[2] = ByteOf(c[2]);
    entry[3] = ByteOf(alpha);
  }
  m_pLut = std::move(table);
  m_lutLow = storedLow;
  m_lutHigh = storedHigh;
  MakeLutTexture(slot);
  return true;
}

bool CTVolume::Resample(int nx, int ny, int nz, const short* source, uint16_t X, uint16_t Y, uint16_t Z,
                        short* target) {
  if (!source || !target || nx < 1 || ny < 1 || nz < 1) return false;
  if (X == 0 || Y == 0 || Z == 0) return true;
  const ResampleAxis ax(nx, X), ay(ny, Y), az(nz, Z);
  const int64_t sliceIn = int64_t{nx} * ny;
  ParallelFor(0, Z, [&](int64_t zlo, int64_t zhi) {
    for (int64_t z = zlo; z < zhi; ++z) {
      const size_t zs = static_cast<size_t>(z);
      const short* plane0 = source + az.i0[zs] * sliceIn;
      const short* plane1 = source + az.i1[zs] * sliceIn;
      const float wz0 = az.w0[zs], wz1 = az.w1[zs];
      for (int y = 0; y < Y; ++y) {
        const size_t ys = static_cast<size_t>(y);
        const short* r00 = plane0 + int64_t{ay.i0[ys]} * nx;
        const short* r10 = plane0 + int64_t{ay.i1[ys]} * nx;
        const short* r01 = plane1 + int64_t{ay.i0[ys]} * nx;
        const short* r11 = plane1 + int64_t{ay.i1[ys]} * nx;
        const float wy0 = ay.w0[ys], wy1 = ay.w1[ys];
        short* out = target + (z * Y + y) * int64_t{X};
        for (int x = 0; x < X; ++x) {
          const size_t xs = static_cast<size_t>(x);
          const int x0 = ax.i0[xs], x1 = ax.i1[xs];
          const float wx0 = ax.w0[xs], wx1 = ax.w1[xs];
          // Weight of each corner: wx * wy * wz, summed corner by corner.
          float v = wx0 * wy0 * wz0 * static_cast<float>(r00[x0]);
          v += wx1 * wy0 * wz0 * static_cast<float>(r00[x1]);
          v += wx0 * wy1 * wz0 * static_cast<float>(r10[x0]);
          v += wx1 * wy1 * wz0 * static_cast<float>(r10[x1]);
          v += wx0 * wy0 * wz1 * static_cast<float>(r01[x0]);
          v += wx1 * wy0 * wz1 * static_cast<float>(r01[x1]);
          v += wx0 * wy1 * wz1 * static_cast<float>(r11[x0]);
          v += wx1 * wy1 * wz1 * static_cast<float>(r11[x1]);
          out[x] = RoundToShort(v);
        }
      }
    }
  });
  return true;
}

void CTVolume::MakeVolumeTexture(int slot) {
  if (!m_pVoxels || m_nx < 1 || m_ny < 1 || m_nz < 1) return;
  constexpr int S = VOLUME_TEXTURE_SIZE;
  constexpr int64_t kTexels = int64_t{S} * S * S;
  auto grid = MakeLargeArray<short>(static_cast<size_t>(kTexels));
  Resample(m_nx, m_ny, m_nz, m_pVoxels.get(), S, S, S, grid.get());
  SetExtents(S, S, S, m_physExtent.x / S, m_physExtent.y / S, m_physExtent.z / S);
  m_pVoxels = std::move(grid); // the voxels of the file are released here

  if (!m_pGraphics || !ValidSlot(slot)) return;
  const auto texels = MakeLargeArray<uint16_t>(static_cast<size_t>(kTexels));
  const short* v = m_pVoxels.get();
  const int low = m_lutLow;
  ParallelFor(
      0, kTexels,
      [&](int64_t lo, int64_t hi) {
        for (int64_t i = lo; i < hi; ++i) texels[static_cast<size_t>(i)] = static_cast<uint16_t>(v[i] - low);
      },
      int64_t{1} << 16);
  m_pGraphics->UploadIntensity(slot, texels.get());
}

void CTVolume::MakeLutTexture(int slot) {
  if (!m_pLut || !m_pGraphics || !ValidSlot(slot)) return;
  m_pGraphics->UploadLut(slot, m_pLut.get(), m_lutLow);
}

bool CTVolume::MakeGradientTexture(int slot) {
  constexpr int S = VOLUME_TEXTURE_SIZE;
  if (!m_pVoxels || m_nx != S || m_ny != S || m_nz != S) return false;
  // Nothing would see the texture.
  if (!m_pGraphics || !ValidSlot(slot)) return true;
  BufferHolder rgba;
  if (!rgba.AllocBytes(int64_t{S} * S * S * 4)) return false;
  const short* v = m_pVoxels.get();
  const int border = m_lutLow;
  uint8_t* out = rgba.Bytes();
  ParallelFor(0, S, [&](int64_t zlo, int64_t zhi) {
    for (int z = static_cast<int>(zlo); z < zhi; ++z) {
      for (int y = 0; y < S; ++y) {
        const int64_t row = (int64_t{z} * S + y) * S;
        const short* r = v + row;
        const short* ym = y > 0 ? r - S : nullptr;
        const short* yp = y < S - 1 ? r + S : nullptr;
        const short* zm = z > 0 ? r - int64_t{S} * S : nullptr;
        const short* zp = z < S - 1 ? r + int64_t{S} * S : nullptr;
        uint8_t* o = out + row * 4;
        for (int x = 0; x < S; ++x) {
          const int dx = (x < S - 1 ? r[x + 1] : border) - (x > 0 ? r[x - 1] : border);
          const int dy = (yp ? yp[x] : border) - (ym ? ym[x] : border);
          const int dz = (zp ? zp[x] : border) - (zm ? zm[x] : border);
          o[x * 4 + 0] = GradientByte(dx);
          o[x * 4 + 1] = GradientByte(dy);
          o[x * 4 + 2] = GradientByte(dz);
          o[x * 4 + 3] = 255;
        }
      }
    }
  });
  m_pGraphics->UploadGradient(slot, out);
  return true;
}

void CTVolume::UploadMaskTexture(int nx, int ny, int nz, const uint8_t* data) {
  if (!m_pGraphics || !data || nx < 1 || ny < 1 || nz < 1) return;
  m_pGraphics->UploadMask(nx, ny, nz, data);
}

void CTVolume::UploadErrorTexture(int nx, int ny, int nz, const uint16_t* data) {
  if (!m_pGraphics || !data || nx < 1 || ny < 1 || nz < 1) return;
  m_pGraphics->UploadError(nx, ny, nz, data);
}

void MakeErrorLutTexture(VolumeGraphics* graphics, const uint8_t* rgba) {
  if (!graphics || !rgba) return;
  graphics->UploadErrorLut(rgba);
}

bool CTVolume::PickSurface(int windowX, int windowY, float threshold, Vector3f direction, Vector3f& point,
                           Vector3f scale) const {
  if (!m_pGraphics) return false;
  return MarchPick(m_pGraphics->UnprojectAtDepth(windowX, windowY), threshold, direction, point, scale);
}

bool CTVolume::MarchPick(Vector3f start, float threshold, Vector3f direction, Vector3f& point, Vector3f scale) const {
  if (!m_pVoxels || !m_pLut || m_nx < 1 || m_ny < 1 || m_nz < 1) return false;
  constexpr int kMaxSteps = 8192;
  const Vector3f step = direction * (1.0f / 256.0f) * 0.25f;
  const Vector3f h = m_normExtent.Scaled(scale) * 0.5f;
  auto inside = [&h](const Vector3f& p) {
    return -h.x <= p.x && p.x <= h.x && -h.y <= p.y && p.y <= h.y && -h.z <= p.z && p.z <= h.z;
  };
  // Voxel index of a position along one axis, or -1 outside 0..n-1. The
  // comparison before the conversion keeps huge or undefined values out.
  auto index = [](float p, float half, int n) {
    const float t = (p + half) / (2.0f * half) * static_cast<float>(n - 1);
    if (!(t > -1.0f && t < static_cast<float>(n))) return -1;
    const int i = static_cast<int>(t);
    return i >= 0 && i < n ? i : -1;
  };

  Vector3f p = start;
  for (int s = 0; s < kMaxSteps; ++s) {
    if (inside(p)) break;
    p += step;
  }
  float sum = 0.0f;
  for (int s = 0; s < kMaxSteps; ++s) {
    if (!inside(p)) return false;
    p += step;
    const int i = index(p.x, h.x, m_nx);
    const int j = index(p.y, h.y, m_ny);
    const int k = index(p.z, h.z, m_nz);
    if (i < 0 || j < 0 || k < 0) continue;
    sum += static_cast<float>(LutAlpha(Voxel(i, j, k))) / 65536.0f;
    if (sum > threshold) break;
  }
  point = p;
  return true;
}
