// Synthetic 16-bit fields for the mesh benchmarks: a noisy spherical shell
// and a bone-like volume (cortical tube around trabecular struts), both with
// fixed seeds so that every run meshes the same surface.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/SurfaceMesh.h"

// Smooth value noise in [-1, 1]: random values on a lattice of `cell` voxels,
// interpolated trilinearly.
class LatticeNoise {
public:
  LatticeNoise(int n, int cell, unsigned seed)
      : m_cell(cell), m_m(n / cell + 2), m_values(static_cast<size_t>(m_m) * m_m * m_m) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float& v : m_values) v = u(rng);
  }
  float operator()(int x, int y, int z) const {
    const float fx = float(x) / m_cell, fy = float(y) / m_cell, fz = float(z) / m_cell;
    const int ix = int(fx), iy = int(fy), iz = int(fz);
    const float tx = fx - ix, ty = fy - iy, tz = fz - iz;
    float r = 0.0f;
    for (int c = 0; c < 8; ++c) {
      const int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
      const float w = (dx ? tx : 1 - tx) * (dy ? ty : 1 - ty) * (dz ? tz : 1 - tz);
      r += w * m_values[static_cast<size_t>(((iz + dz) * m_m + (iy + dy)) * m_m + (ix + dx))];
    }
    return r;
  }

private:
  int m_cell;
  int m_m;
  std::vector<float> m_values;
};

inline void SetGrid(SurfaceMesh& m, int n, float iso) {
  m.m_nx = m.m_ny = m.m_nz = n;
  m.m_resolution[0] = m.m_resolution[1] = m.m_resolution[2] = float(n);
  m.m_scale = Vector3f(1, 1, 1);
  m.m_isoLevel = iso;
  m.m_pField.assign(static_cast<size_t>(n) * n * n, 0);
}

// A spherical shell of radius 0.27 n and thickness ~0.06 n whose walls are
// roughened by noise; signed values, level 0.5 (so that the grid points
// beyond the border, which read 0, lie outside like the rest of the exterior).
inline void FillNoisyShell(SurfaceMesh& m, int n) {
  SetGrid(m, n, 0.5f);
  const LatticeNoise noise(n, 12, 1);
  const float c = (n - 1) / 2.0f, r0 = 0.27f * n, half = 0.03f * n;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
        const float v = 100.0f * (half - std::fabs(d - r0) + 1.0f * noise(x, y, z));
        m.m_pField[static_cast<size_t>((z * n + y) * n + x)] =
            static_cast<int16_t>(std::fmax(-30000.0f, std::fmin(30000.0f, v)));
      }
}

// A long bone along z: a cortical tube, filled with trabecular struts where
// smooth noise crosses a band; opacity-like values (0 transparent, 32767
// opaque) at level 0.5, as the export surfaces use them.
inline void FillBone(SurfaceMesh& m, int n) {
  SetGrid(m, n, 0.5f);
  const LatticeNoise noise(n, 12, 2);
  const float c = (n - 1) / 2.0f, outer = 0.28f * n, inner = 0.22f * n;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float wobble = 1.0f + 0.06f * std::sin(z * 0.05f);
        const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / wobble;
        bool bone = d < outer && (d > inner || std::fabs(noise(x, y, z)) < 0.07f);
        if (z < 4 || z >= n - 4) bone = false;
        m.m_pField[static_cast<size_t>((z * n + y) * n + x)] = bone ? int16_t{32767} : int16_t{0};
      }
}
