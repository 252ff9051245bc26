#include "analysis/RegionGrow.h"

#include <cstring>

#include "core/BufferHolder.h"
#include "core/CTVolume.h"

namespace {

// Voxel states of the grow: not reached yet, queued, inside the piece.
constexpr unsigned char kUnseen = 0;
constexpr unsigned char kQueued = 1;
constexpr unsigned char kInside = 2;

// The grow queue stores 16-bit coordinates.
constexpr int kMaxDimension = 32767;
static_assert(CTVolume::MAX_DIMENSION <= kMaxDimension, "a volume the case reader accepts must fit the grow queue");

struct QueuedVoxel {
  uint16_t x, y, z;
};

} // namespace

bool RegionGrow3D(int16_t* volume, int nx, int ny, int nz, int x, int y, int z, float low, float high) {
  if (!volume || nx <= 0 || ny <= 0 || nz <= 0 || nx > kMaxDimension || ny > kMaxDimension || nz > kMaxDimension)
    return false;
  if (x < 0 || x >= nx || y < 0 || y >= ny || z < 0 || z >= nz) return false;
  const int64_t slice = int64_t{nx} * ny;
  const int64_t count = slice * nz;

  // Each voxel is queued at most once: room for one entry per voxel. The
  // queue's pages are only touched as far as the grow reaches.
  BufferHolder state, queue;
  static_assert(sizeof(QueuedVoxel) == 3 * sizeof(uint16_t));
  if (!state.AllocBytes(count) || !queue.AllocShorts(3 * count)) return false;
  unsigned char* s = state.Bytes();
  std::memset(s, kUnseen, static_cast<size_t>(count));
  QueuedVoxel* q = queue.As<QueuedVoxel>();

  const double lo = static_cast<double>(low) * 65536.0;
  const double hi = static_cast<double>(high) * 65536.0;
  int64_t head = 0, tail = 0;
  q[tail++] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z)};
  s[(int64_t{z} * ny + y) * nx + x] = kQueued;
  while (head < tail) {
    const QueuedVoxel c = q[head++];
    const int64_t i = (int64_t{c.z} * ny + c.y) * nx + c.x;
    const double v = volume[i];
    if (!(lo < v && v <= hi)) continue; // rejected: stays out of the piece
    s[i] = kInside;
    for (int dz = -1; dz <= 1; ++dz) {
      const int z2 = c.z + dz;
      if (z2 < 0 || z2 >= nz) continue;
      for (int dy = -1; dy <= 1; ++dy) {
        const int y2 = c.y + dy;
        if (y2 < 0 || y2 >= ny) continue;
        for (int dx = -1; dx <= 1; ++dx) {
          const int x2 = c.x + dx;
          if (x2 < 0 || x2 >= nx || (dx == 0 && dy == 0 && dz == 0)) continue;
          const int64_t j = (int64_t{z2} * ny + y2) * nx + x2;
          if (s[j] != kUnseen) continue;
          s[j] = kQueued;
          q[tail++] = {static_cast<uint16_t>(x2), static_cast<uint16_t>(y2), static_cast<uint16_t>(z2)};
        }
      }
    }
  }
  for (int64_t i = 0; i < count; ++i)
    if (s[i] != kInside) volume[i] = 0;
  return true;
}
