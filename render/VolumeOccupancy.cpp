#include "render/VolumeOccupancy.h"

#include <algorithm>
#include <cmath>

#include "core/Parallel.h"
#include "core/VolumeGraphics.h"

namespace {

constexpr int kEdge = VOLUME_TEXTURE_SIZE;
constexpr int kBrick = 8;
constexpr int kBricks = kEdge / kBrick;
// Bricks per edge of a block, the unit of the boxes the slicer clips to.
constexpr int kBlock = 4;
constexpr int kBlocks = (kBricks + kBlock - 1) / kBlock;

// The texture-space bounds of bricks lo .. hi along one axis: brick n holds
// the fragments with 8n <= 256 t - 0.5 < 8n + 8; the outer bricks also those
// over the border. One texel more on each side.
void BrickBounds(int lo, int hi, float& tLo, float& tHi) {
  tLo = lo == 0 ? -1e30f : (static_cast<float>(lo * kBrick) - 0.5f) / kEdge;
  tHi = hi == kBricks - 1 ? 1e30f : (static_cast<float>(hi * kBrick + kBrick) + 1.5f) / kEdge;
}

VolumeOccupancy g_occupancy[2];

} // namespace

VolumeOccupancy& OccupancyOf(int slot) { return g_occupancy[slot == VOLUME_MANDIBLE ? 0 : 1]; }

void VolumeOccupancy::SetIntensity(const uint16_t* texels, int belowThreshold) {
  // A fragment filters the 2 x 2 x 2 texels from floor(256 t - 0.5); it is
  // counted to the brick of the lower one, so a brick reaches one texel into
  // the next. Texels below the table take out their wrapped share in the
  // shader and leave a value under any texel: 0 stands for them.
  const size_t bricks = static_cast<size_t>(kBricks) * kBricks * kBricks;
  m_brickMin.assign(bricks, 0xFFFF);
  m_brickMax.assign(bricks, 0);
  auto value = [&](int i, int j, int k) {
    const int t = texels[(static_cast<size_t>(k) * kEdge + j) * kEdge + i];
    return static_cast<uint16_t>(t >= belowThreshold ? 0 : t);
  };
  // Each layer of bricks is scanned by one thread.
  ParallelFor(0, kBricks, [&](int64_t layerLo, int64_t layerHi) {
    for (int bk = static_cast<int>(layerLo); bk < layerHi; ++bk)
      for (int bj = 0; bj < kBricks; ++bj)
        for (int bi = 0; bi < kBricks; ++bi) {
          uint16_t lo = 0xFFFF;
          uint16_t hi = 0;
          const int k1 = std::min(bk * kBrick + kBrick, kEdge - 1);
          const int j1 = std::min(bj * kBrick + kBrick, kEdge - 1);
          const int i1 = std::min(bi * kBrick + kBrick, kEdge - 1);
          for (int k = bk * kBrick; k <= k1; ++k)
            for (int j = bj * kBrick; j <= j1; ++j)
              for (int i = bi * kBrick; i <= i1; ++i) {
                const uint16_t v = value(i, j, k);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
              }
          // The clamped border beyond the last texels filters in as 0.
          if (bi == 0 || bj == 0 || bk == 0 || bi == kBricks - 1 || bj == kBricks - 1 || bk == kBricks - 1) lo = 0;
          const size_t b = (static_cast<size_t>(bk) * kBricks + bj) * kBricks + bi;
          m_brickMin[b] = lo;
          m_brickMax[b] = hi;
        }
  });
  Update();
}

void VolumeOccupancy::SetLut(const uint8_t* rgba) {
  m_opaqueBefore.assign(LUT_TEXTURE_WIDTH + 1, 0);
  for (int i = 0; i < LUT_TEXTURE_WIDTH; ++i)
    m_opaqueBefore[static_cast<size_t>(i) + 1] =
        m_opaqueBefore[static_cast<size_t>(i)] + (rgba[i * 4 + 3] != 0 ? 1 : 0);
  Update();
}

void VolumeOccupancy::Update() {
  if (m_brickMin.empty() || m_opaqueBefore.empty()) return;
  const int width = LUT_TEXTURE_WIDTH;
  // Table entries of non-zero opacity among first .. last, taken around the
  // table as its texture repeats.
  auto opaqueIn = [&](long first, long last) {
    if (last - first + 1 >= width) return m_opaqueBefore[static_cast<size_t>(width)] > 0;
    const long a = ((first % width) + width) % width;
    const long b = a + (last - first);
    if (b < width) return m_opaqueBefore[static_cast<size_t>(b) + 1] - m_opaqueBefore[static_cast<size_t>(a)] > 0;
    return m_opaqueBefore[static_cast<size_t>(width)] - m_opaqueBefore[static_cast<size_t>(a)] > 0 ||
           m_opaqueBefore[static_cast<size_t>(b - width) + 1] > 0;
  };
  int lo[3] = {kBricks, kBricks, kBricks};
  int hi[3] = {-1, -1, -1};
  constexpr size_t blocks = static_cast<size_t>(kBlocks) * kBlocks * kBlocks;
  std::vector<int> blockLo(blocks * 3, kBricks);
  std::vector<int> blockHi(blocks * 3, -1);
  for (int bk = 0; bk < kBricks; ++bk)
    for (int bj = 0; bj < kBricks; ++bj)
      for (int bi = 0; bi < kBricks; ++bi) {
        const size_t b = (static_cast<size_t>(bk) * kBricks + bj) * kBricks + bi;
        // The shader reads a texel t as t * 65536 / 65535 and drops values
        // under 10; the table position of value v is v / 4096 of its width,
        // filtered linearly. Generous margins cover the rounding.
        const double vHi = m_brickMax[b] * (65536.0 / 65535.0) + 4.0;
        if (vHi < 9.0) continue;
        const double vLo = std::max(m_brickMin[b] * (65536.0 / 65535.0) - 4.0, 9.0);
        const double scale = static_cast<double>(width) / 4096.0;
        const long first = static_cast<long>(std::floor(vLo * scale - 0.5)) - 2;
        const long last = static_cast<long>(std::ceil(vHi * scale - 0.5)) + 2;
        if (!opaqueIn(first, last)) continue;
        const int at[3] = {bi, bj, bk};
        const size_t block = (static_cast<size_t>(bk / kBlock) * kBlocks + bj / kBlock) * kBlocks + bi / kBlock;
        for (int a = 0; a < 3; ++a) {
          lo[a] = std::min(lo[a], at[a]);
          hi[a] = std::max(hi[a], at[a]);
          blockLo[block * 3 + a] = std::min(blockLo[block * 3 + a], at[a]);
          blockHi[block * 3 + a] = std::max(blockHi[block * 3 + a], at[a]);
        }
      }
  m_boxes.clear();
  for (size_t block = 0; block < blocks; ++block) {
    if (blockHi[block * 3] < 0) continue;
    Box box;
    for (int a = 0; a < 3; ++a) BrickBounds(blockLo[block * 3 + a], blockHi[block * 3 + a], box.lo[a], box.hi[a]);
    m_boxes.push_back(box);
  }
  for (int a = 0; a < 3; ++a) {
    if (hi[a] < 0) {
      m_lo[a] = 1.0f;
      m_hi[a] = 0.0f;
      continue;
    }
    BrickBounds(lo[a], hi[a], m_lo[a], m_hi[a]);
  }
}
