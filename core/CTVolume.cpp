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
#include "platform/Paths.h"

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

// d[x] = plus[x] - minus[x] along a row of the texture grid, a missing row
// (null) reading the border value.
void CentralDifferences(const short* plus, const short* minus, int border, int* d) {
  constexpr int S = VOLUME_TEXTURE_SIZE;
  if (plus && minus)
    for (int x = 0; x < S; ++x) d[x] = plus[x] - minus[x];
  else if (plus)
    for (int x = 0; x < S; ++x) d[x] = plus[x] - border;
  else if (minus)
    for (int x = 0; x < S; ++x) d[x] = border - minus[x];
  else
    for (int x = 0; x < S; ++x) d[x] = 0;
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

// One target row of the resampling from its four source rows (rows y0 and
// y1 of planes z0 and z1).
inline void ResampleRow(const ResampleAxis& ax, int X, const short* r00, const short* r10, const short* r01,
                        const short* r11, float wy0, float wy1, float wz0, float wz1, short* out) {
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

// Source planes of a resampling held in memory.
struct MemoryPlanes {
  const short* source;
  int64_t sliceVoxels;
  // Planes a and b, or nulls when they cannot be had.
  std::pair<const short*, const short*> Pair(int a, int b) {
    return {source + a * sliceVoxels, source + b * sliceVoxels};
  }
};

// Reads exactly `bytes` at `offset`; false on an error or a short file.
bool ReadFully(int fd, void* to, int64_t bytes, int64_t offset) {
  char* at = static_cast<char*>(to);
  while (bytes > 0) {
    const ssize_t got = ::pread(fd, at, static_cast<size_t>(bytes), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    bytes -= got;
    offset += got;
  }
  return true;
}

// Little-endian voxels of the file as host values.
void ToHostOrder(short* v, int64_t n) {
  if constexpr (std::endian::native == std::endian::big) {
    for (int64_t i = 0; i < n; ++i) {
      const uint16_t u = static_cast<uint16_t>(v[i]);
      v[i] = static_cast<short>(static_cast<uint16_t>((u >> 8) | (u << 8)));
    }
  }
}

// Source planes of a resampling read from a raw file on demand, two at a
// time: a thread resampling consecutive target planes reads each source
// plane it needs about once and keeps only two in memory.
class FilePlanes {
public:
  FilePlanes(int fd, int64_t sliceVoxels) : m_fd(fd), m_slice(sliceVoxels) {}

  std::pair<const short*, const short*> Pair(int a, int b) {
    const int sa = Find(a);
    const int sb = Find(b);
    if (sa < 0 && sb < 0) {
      if (!Load(0, a) || (b != a && !Load(1, b))) return {nullptr, nullptr};
    } else if (sa < 0) {
      if (!Load(1 - sb, a)) return {nullptr, nullptr};
    } else if (sb < 0) {
      if (!Load(1 - sa, b)) return {nullptr, nullptr};
    }
    return {Plane(Find(a)), Plane(Find(b))};
  }

private:
  int Find(int k) const { return m_index[0] == k ? 0 : (m_index[1] == k ? 1 : -1); }
  short* Plane(int slot) { return m_buffer.data() + slot * m_slice; }
  bool Load(int slot, int k) {
    if (m_buffer.empty()) m_buffer.resize(static_cast<size_t>(m_slice) * 2); // one per thread, made there
    m_index[slot] = -1;
    if (!ReadFully(m_fd, Plane(slot), m_slice * 2, int64_t{k} * m_slice * 2)) return false;
    ToHostOrder(Plane(slot), m_slice);
    m_index[slot] = k;
    return true;
  }

  int m_fd;
  int64_t m_slice;
  std::vector<short> m_buffer;
  int m_index[2] = {-1, -1};
};

// Resamples target planes [zlo, zhi) of an X * Y * Z target from the source
// planes `planes` hands out; also writes the intensity texels
// (value - texelLow, wrapped to 16 bits) when texels is not null. False
// when a plane could not be had.
template <class Planes>
bool ResamplePlanes(const ResampleAxis& ax, const ResampleAxis& ay, const ResampleAxis& az, int nx, int X, int Y,
                    int64_t zlo, int64_t zhi, Planes& planes, short* target, uint16_t* texels, int texelLow) {
  for (int64_t z = zlo; z < zhi; ++z) {
    const size_t zs = static_cast<size_t>(z);
    const auto [plane0, plane1] = planes.Pair(az.i0[zs], az.i1[zs]);
    if (!plane0) return false;
    const float wz0 = az.w0[zs], wz1 = az.w1[zs];
    for (int y = 0; y < Y; ++y) {
      const size_t ys = static_cast<size_t>(y);
      const int64_t row0 = int64_t{ay.i0[ys]} * nx, row1 = int64_t{ay.i1[ys]} * nx;
      const int64_t at = (z * Y + y) * int64_t{X};
      short* out = target + at;
      ResampleRow(ax, X, plane0 + row0, plane0 + row1, plane1 + row0, plane1 + row1, ay.w0[ys], ay.w1[ys], wz0, wz1,
                  out);
      if (texels)
        for (int x = 0; x < X; ++x) texels[at + x] = static_cast<uint16_t>(out[x] - texelLow);
    }
  }
  return true;
}

// The volume resampled to the texture grid, and its intensity texels when
// they are wanted.
struct TextureGrid {
  LargeArray<short> voxels;
  LargeArray<uint16_t> texels;
};

// Resamples an nx * ny * nz source to the texture grid over all cores, each
// thread taking its source planes from its own copy of `planes`. False when
// a plane could not be had.
template <class Planes>
bool ResampleToTextureGrid(int nx, int ny, int nz, const Planes& planes, bool wantTexels, int texelLow,
                           TextureGrid& grid) {
  constexpr int S = VOLUME_TEXTURE_SIZE;
  constexpr size_t kTexels = size_t{S} * S * S;
  grid.voxels = MakeLargeArray<short>(kTexels);
  if (wantTexels) grid.texels = MakeLargeArray<uint16_t>(kTexels);
  const ResampleAxis ax(nx, S), ay(ny, S), az(nz, S);
  std::atomic<bool> failed{false};
  ParallelFor(0, S, [&](int64_t zlo, int64_t zhi) {
    Planes own = planes;
    if (!ResamplePlanes(ax, ay, az, nx, S, S, zlo, zhi, own, grid.voxels.get(), grid.texels.get(), texelLow))
      failed = true;
  });
  return !failed;
}

} // namespace

bool CTVolume::SetDimensions(int nx, int ny, int nz, float sx, float sy, float sz) {
  if (nx < 1 || ny < 1 || nz < 1) return false;
  if (nx > MAX_DIMENSION || ny > MAX_DIMENSION || nz > MAX_DIMENSION) return false;
  if (int64_t{nx} * ny * nz > MAX_VOXELS) return false;
  for (float s : {sx, sy, sz})
    if (!std::isfinite(s) || !(s >= MIN_SPACING_MM)) return false;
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
  if (!platform::PathIsRegularFile(path)) return false; // a FIFO or a device would block the open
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
  if (!platform::PathIsRegularFile(path)) return false; // a FIFO or a device would block the open
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  struct stat st {};
  if (::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<int64_t>(st.st_size) != count * 2) return false;

  const int fd = ::fileno(file.get());
  const int64_t slice = int64_t{m_nx} * m_ny;
  constexpr int S = VOLUME_TEXTURE_SIZE;
  const bool wantTexels = m_pGraphics && ValidSlot(slot);
  // The file's voxels only feed the texture grid: each thread reads the
  // source planes of its part of the grid straight into two plane buffers,
  // so the whole file never sits in fresh memory. Volumes of a few large
  // planes are read whole instead (the buffers of all threads would exceed
  // the file).
  if (slice * 2 * 2 * ParallelThreadCount() <= count * 2) {
    TextureGrid grid;
    if (!ResampleToTextureGrid(m_nx, m_ny, m_nz, FilePlanes(fd, slice), wantTexels, m_lutLow, grid)) return false;
    file.reset();
    SetExtents(S, S, S, m_physExtent.x / S, m_physExtent.y / S, m_physExtent.z / S);
    m_pVoxels = std::move(grid.voxels);
    if (wantTexels) m_pGraphics->UploadIntensity(slot, grid.texels.get());
    return true;
  }

  auto block = MakeLargeArray<short>(static_cast<size_t>(count));
  // Read in pieces over all cores: copying out of the page cache and the
  // first touch of the new block's pages both go faster in parallel.
  const int64_t bytes = count * 2;
  constexpr int64_t kPiece = int64_t{1} << 22;
  std::atomic<bool> failed{false};
  ParallelFor(0, (bytes + kPiece - 1) / kPiece, [&](int64_t lo, int64_t hi) {
    for (int64_t piece = lo; piece < hi && !failed.load(std::memory_order_relaxed); ++piece) {
      const int64_t at = piece * kPiece, n = std::min(kPiece, bytes - at);
      short* to = block.get() + at / 2;
      if (!ReadFully(fd, to, n, at)) failed = true;
      ToHostOrder(to, n / 2);
    }
  });
  if (failed) return false;
  file.reset();
  m_pVoxels = std::move(block);
  MakeVolumeTexture(slot);
  return true;
}

bool CTVolume::ReadLut(const std::string& path, int slot) {
  if (!platform::PathIsRegularFile(path)) return false; // a FIFO or a device would block the open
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
  ParallelFor(0, Z, [&](int64_t zlo, int64_t zhi) {
    MemoryPlanes planes{source, int64_t{nx} * ny};
    ResamplePlanes(ax, ay, az, nx, X, Y, zlo, zhi, planes, target, nullptr, 0);
  });
  return true;
}

void CTVolume::MakeVolumeTexture(int slot) {
  if (!m_pVoxels || m_nx < 1 || m_ny < 1 || m_nz < 1) return;
  constexpr int S = VOLUME_TEXTURE_SIZE;
  const bool wantTexels = m_pGraphics && ValidSlot(slot);
  TextureGrid grid;
  ResampleToTextureGrid(m_nx, m_ny, m_nz, MemoryPlanes{m_pVoxels.get(), int64_t{m_nx} * m_ny}, wantTexels, m_lutLow,
                        grid);
  SetExtents(S, S, S, m_physExtent.x / S, m_physExtent.y / S, m_physExtent.z / S);
  m_pVoxels = std::move(grid.voxels); // the voxels of the file are released here
  if (wantTexels) m_pGraphics->UploadIntensity(slot, grid.texels.get());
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
    // The three differences of a row, each in a loop of its own without
    // branches (neighbours beyond the border read the border value).
    int dx[S], dy[S], dz[S];
    for (int z = static_cast<int>(zlo); z < zhi; ++z) {
      for (int y = 0; y < S; ++y) {
        const int64_t row = (int64_t{z} * S + y) * S;
        const short* r = v + row;
        dx[0] = r[1] - border;
        for (int x = 1; x < S - 1; ++x) dx[x] = r[x + 1] - r[x - 1];
        dx[S - 1] = border - r[S - 2];
        CentralDifferences(y < S - 1 ? r + S : nullptr, y > 0 ? r - S : nullptr, border, dy);
        CentralDifferences(z < S - 1 ? r + int64_t{S} * S : nullptr, z > 0 ? r - int64_t{S} * S : nullptr, border, dz);
        uint8_t* o = out + row * 4;
        for (int x = 0; x < S; ++x) {
          o[x * 4 + 0] = GradientByte(dx[x]);
          o[x * 4 + 1] = GradientByte(dy[x]);
          o[x * 4 + 2] = GradientByte(dz[x]);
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
