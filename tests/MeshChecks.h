// Shared checks and fixtures for triangle-mesh tests: watertightness and
// orientation by vertex indices, enclosed volume, and small scalar fields.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/SurfaceMesh.h"

// True when every directed edge of the triangles occurs exactly once and its
// reverse exactly once: a closed, consistently oriented 2-manifold surface
// (up to pinched vertices).
inline bool ClosedAndOriented(const SurfaceMesh& m) {
  std::map<std::pair<int, int>, int> directed;
  for (const MeshTriangle& t : m.m_triangles)
    for (int k = 0; k < 3; ++k) ++directed[{t.m_v[k], t.m_v[(k + 1) % 3]}];
  for (const auto& [e, n] : directed) {
    auto rev = directed.find({e.second, e.first});
    if (n != 1 || rev == directed.end() || rev->second != 1) return false;
  }
  return !directed.empty();
}

// Volume enclosed by the working positions (divergence theorem); positive when
// the right-hand normals point outwards.
inline double EnclosedVolume(const SurfaceMesh& m) {
  double v = 0.0;
  for (const MeshTriangle& t : m.m_triangles) {
    const Vector3f& a = m.m_vertices[static_cast<size_t>(t.m_v[0])].m_pos;
    const Vector3f& b = m.m_vertices[static_cast<size_t>(t.m_v[1])].m_pos;
    const Vector3f& c = m.m_vertices[static_cast<size_t>(t.m_v[2])].m_pos;
    v +=
        (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
         double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
        6.0;
  }
  return v;
}

// Sets up an n^3 grid with one cell per voxel and unit scale.
inline void SetCubicGrid(SurfaceMesh& m, int n, float iso) {
  m.m_nx = m.m_ny = m.m_nz = n;
  m.m_resolution[0] = m.m_resolution[1] = m.m_resolution[2] = static_cast<float>(n);
  m.m_scale = Vector3f(1, 1, 1);
  m.m_isoLevel = iso;
  m.m_pField.assign(static_cast<size_t>(n) * n * n, 0);
}

// A ball of `radius` voxels about the centre of an n^3 field: values
// 500 * (radius - distance) clamped to the 16-bit range, level 0.5, so the
// surface is the sphere and values fall from inside to outside.
inline void FillBall(SurfaceMesh& m, int n, double radius) {
  SetCubicGrid(m, n, 0.5f);
  const double c = (n - 1) / 2.0;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
        const double v = std::fmax(-32768.0, std::fmin(32767.0, 500.0 * (radius - d)));
        m.m_pField[static_cast<size_t>((z * n + y) * n + x)] = static_cast<int16_t>(std::lround(v));
      }
}
