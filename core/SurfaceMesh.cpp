/*
 * Implements extraction, welding, normals, boxes and smoothing for SurfaceMesh. MarchingCubes
 * checks the parameters and hands the field to the grid extractor when MarchingCubesGridSupported
 * allows it; otherwise it uses the cell-by-cell path. That path builds one GridCell at a time for
 * PolygoniseCell, which welds corners through WeldVertex and the buckets of m_weldMap. AddBox
 * appends eight corners, adds six faces through AddQuad, then calls ComputeNormals. ComputeNormals
 * and SmoothWorkingPositions read m_pos and skip triangles whose indices fall outside the vertex
 * list.
 */
#include "core/SurfaceMesh.h"

#include <cmath>

#include "core/MarchingCubesExtraction.h"
#include "core/MarchingCubesGrid.h"
#include "core/MarchingCubesTables.h"

void SurfaceMesh::Clear() {
  m_pField.clear();
  // clear keeps the capacity, so shrink_to_fit is also asked for to give back the field's memory.
  m_pField.shrink_to_fit();
  ClearSurface();
}

void SurfaceMesh::ClearSurface() {
  m_vertices.clear();
  m_triangles.clear();
  m_weldMap.clear();
  m_nVertex = 0;
  m_nTriangle = 0;
}

bool SurfaceMesh::ExtractionParametersValid() const {
  if (m_nx <= 0 || m_ny <= 0 || m_nz <= 0) return false;
  // The product is taken in 64 bits, since for example 2048 per axis gives 2^33 voxels, which does
  // not fit an int.
  const int64_t voxels = static_cast<int64_t>(m_nx) * m_ny * m_nz;
  if (static_cast<int64_t>(m_pField.size()) < voxels) return false;
  for (float r : m_resolution)
    if (!std::isfinite(r) || r <= 0.0f || r > mc::kMaxResolution) return false;
  return std::isfinite(m_scale.x) && std::isfinite(m_scale.y) && std::isfinite(m_scale.z);
}

void SurfaceMesh::MarchingCubes() {
  // Every run starts from an empty weld map, so that no vertex of an earlier
  // extraction can be welded into this one. The parallel extraction
  // overwrites the lists whole: kept, their elements need not be built again.
  if (!ExtractionParametersValid()) {
    ClearSurface();
    return;
  }
  MarchingCubesInput in;
  in.field = m_pField.data();
  in.nx = m_nx;
  in.ny = m_ny;
  in.nz = m_nz;
  for (int a = 0; a < 3; ++a) in.resolution[a] = m_resolution[a];
  in.scale = m_scale;
  in.isoLevel = m_isoLevel;
  if (!MarchingCubesGridSupported(in)) {
    // No clearing is needed before this call because MarchingCubesCellByCell starts with
    // ClearSurface itself.
    MarchingCubesCellByCell();
    return;
  }
  m_weldMap.clear();
  m_nVertex = 0;
  m_nTriangle = 0;
  ExtractMarchingCubes(in, m_vertices, m_triangles);
  // The extractor fills the lists directly, so the counts are brought back in line with them here.
  m_nVertex = static_cast<int>(m_vertices.size());
  m_nTriangle = static_cast<int>(m_triangles.size());
}

void SurfaceMesh::MarchingCubesCellByCell() {
  ClearSurface();
  if (!ExtractionParametersValid()) return;
  const float rx = m_resolution[0], ry = m_resolution[1], rz = m_resolution[2];
  auto value = [&](int64_t i, int64_t j, int64_t k) {
    const int64_t sx = mc::SampleIndex(i, m_nx, rx), sy = mc::SampleIndex(j, m_ny, ry),
                  sz = mc::SampleIndex(k, m_nz, rz);
    // Corners outside the field read 0, so when the level is above 0 the border cells lie below it
    // and the surface closes there.
    if (sx < 0 || sy < 0 || sz < 0) return 0.0f;
    return static_cast<float>(m_pField[static_cast<size_t>((sz * m_ny + sy) * m_nx + sx)]);
  };
  // Runs from -1 while k < rz + 1; for rz = 4 that is k = -1..4, six cell layers: the four grid
  // cells plus one beyond each border.
  for (int64_t k = -1; static_cast<float>(k) < rz + 1.0f; ++k)
    for (int64_t j = -1; static_cast<float>(j) < ry + 1.0f; ++j)
      for (int64_t i = -1; static_cast<float>(i) < rx + 1.0f; ++i) {
        GridCell cell;
        for (int c = 0; c < 8; ++c) {
          const int64_t ci = i + MC_CORNER_OFFSET[c][0], cj = j + MC_CORNER_OFFSET[c][1],
                        ck = k + MC_CORNER_OFFSET[c][2];
          cell.p[c] = Vector3f(mc::GridPosition(ci, rx), mc::GridPosition(cj, ry), mc::GridPosition(ck, rz));
          cell.val[c] = value(ci, cj, ck);
        }
        PolygoniseCell(cell);
      }
}

void SurfaceMesh::AppendVertex(const Vector3f& pos) {
  MeshVertex v;
  v.m_pos = pos;
  m_vertices.push_back(v);
  m_nVertex = static_cast<int>(m_vertices.size());
}

int SurfaceMesh::WeldVertex(const Vector3f& q) {
  // Buckets are keyed on x and y only; z is checked by WeldMatches. operator[] creates an empty
  // bucket on first use.
  std::vector<int>& bucket = m_weldMap[mc::WeldKey(q.x)][mc::WeldKey(q.y)];
  // The tolerance comes from the x resolution alone, for all three axes.
  const float tol = mc::WeldTolerance(m_resolution[0]);
  for (int v : bucket)
    if (mc::WeldMatches(m_vertices[static_cast<size_t>(v)].m_pos, q, tol)) return v;
  const int v = static_cast<int>(m_vertices.size());
  AppendVertex(q);
  bucket.push_back(v);
  return v;
}

void SurfaceMesh::PolygoniseCell(const GridCell& cell) {
  int cube = 0;
  for (int c = 0; c < 8; ++c)
    if (cell.val[c] < m_isoLevel) cube |= 1 << c;
  const int mask = MC_EDGE_TABLE[cube];
  if (mask == 0) return;
  Vector3f points[12];
  for (int e = 0; e < 12; ++e) {
    if (!(mask & (1 << e))) continue;
    const int a = MC_EDGE_CORNERS[e][0], b = MC_EDGE_CORNERS[e][1];
    // Each crossing point is interpolated in grid space first and only then scaled by m_scale.
    points[e] = mc::InterpolateEdge(cell.p[a], cell.p[b], cell.val[a], cell.val[b], m_isoLevel).Scaled(m_scale);
  }
  const int* row = MC_TRI_TABLE[cube];
  for (int t = 0; row[t] != -1; t += 3) {
    const int a = WeldVertex(points[row[t]]);
    const int b = WeldVertex(points[row[t + 1]]);
    const int c = WeldVertex(points[row[t + 2]]);
    // Welding can merge two corners of a triangle; such a degenerate triangle is dropped.
    if (a == b || b == c || a == c) continue;
    MeshTriangle tri;
    tri.m_v[0] = a;
    tri.m_v[1] = b;
    tri.m_v[2] = c;
    m_triangles.push_back(tri);
    m_nTriangle = static_cast<int>(m_triangles.size());
  }
}

namespace {
bool TriangleValid(const MeshTriangle& t, size_t vertexCount) {
  for (int k = 0; k < 3; ++k)
    if (t.m_v[k] < 0 || static_cast<size_t>(t.m_v[k]) >= vertexCount) return false;
  return true;
}
} // namespace

void SurfaceMesh::ComputeNormals() {
  const size_t nv = m_vertices.size();
  std::vector<Vector3f> sum(nv);
  std::vector<float> weight(nv, 0.0f);
  for (MeshTriangle& t : m_triangles) {
    // A triangle that refers to a missing vertex keeps its old edge and normal fields and adds
    // nothing to any vertex.
    if (!TriangleValid(t, nv)) continue;
    const Vector3f& p = m_vertices[static_cast<size_t>(t.m_v[0])].m_pos;
    const Vector3f& q = m_vertices[static_cast<size_t>(t.m_v[1])].m_pos;
    const Vector3f& r = m_vertices[static_cast<size_t>(t.m_v[2])].m_pos;
    t.m_edge[0] = q - p;
    t.m_edge[1] = r - q;
    t.m_edge[2] = p - r;
    for (int k = 0; k < 3; ++k) t.m_edgeLength[k] = t.m_edge[k].Length();
    t.m_normal = t.m_edge[0].Cross(t.m_edge[1]);
    t.m_normal.Normalize();
    const float la = t.m_edgeLength[0], lb = t.m_edgeLength[1], lc = t.m_edgeLength[2];
    // Corner k's weight sums the squared lengths of its two edges; for lengths 3, 4, 5 this gives
    // w = 34, 25, 41.
    const float w[3] = {la * la + lc * lc, la * la + lb * lb, lb * lb + lc * lc};
    for (int k = 0; k < 3; ++k) {
      const size_t v = static_cast<size_t>(t.m_v[k]);
      sum[v] += t.m_normal * w[k];
      weight[v] += w[k];
    }
  }
  for (size_t v = 0; v < nv; ++v) {
    Vector3f n = sum[v];
    // A vertex with no weight gets a zero normal rather than a normalised zero vector.
    if (weight[v] == 0.0f)
      n = Vector3f();
    else
      n.Normalize();
    m_vertices[v].m_normal = n;
  }
}

void SurfaceMesh::AddQuad(int q0, int q1, int q2, int q3, const Vector3f& c0, const Vector3f& c1, const Vector3f& c2,
                          const Vector3f& c3, const Vector3f& outward) {
  auto append = [&](int a, int b, int c, const Vector3f& middle) {
    MeshTriangle t;
    // The sign of (middle - c0) x (c2 - c0) against outward decides the winding: positive keeps
    // (a, b, c), otherwise the order becomes (c, b, a).
    if ((middle - c0).Cross(c2 - c0).Dot(outward) > 0.0f) {
      t.m_v[0] = a;
      t.m_v[1] = b;
      t.m_v[2] = c;
    } else {
      t.m_v[0] = c;
      t.m_v[1] = b;
      t.m_v[2] = a;
    }
    m_triangles.push_back(t);
  };
  append(q0, q1, q2, c1);
  append(q0, q3, q2, c3);
  m_nTriangle = static_cast<int>(m_triangles.size());
}

void SurfaceMesh::AddBox(const std::array<Vector3f, 8>& c) {
  const int g = static_cast<int>(m_vertices.size());
  for (const Vector3f& corner : c) {
    MeshVertex v;
    v.m_orgPos = corner;
    v.m_pos = corner;
    m_vertices.push_back(v);
  }
  m_nVertex = static_cast<int>(m_vertices.size());
  auto face = [&](int a, int b, int d, int e, const Vector3f& outward) {
    AddQuad(g + a, g + b, g + d, g + e, c[static_cast<size_t>(a)], c[static_cast<size_t>(b)], c[static_cast<size_t>(d)],
            c[static_cast<size_t>(e)], outward);
  };
  // Each face's outward direction runs from a corner on the opposite face toward it, for example
  // c[0] - c[4] for the face c[0..3].
  face(0, 1, 2, 3, c[0] - c[4]);
  face(0, 1, 5, 4, c[0] - c[3]);
  face(2, 6, 5, 1, c[1] - c[0]);
  face(5, 4, 7, 6, c[4] - c[0]);
  face(2, 6, 7, 3, c[3] - c[0]);
  face(0, 3, 7, 4, c[0] - c[1]);
  ComputeNormals();
}

void SurfaceMesh::SmoothWorkingPositions(int passes) {
  const size_t nv = m_vertices.size();
  std::vector<Vector3f> sum(nv);
  std::vector<int> count(nv);
  for (int pass = 0; pass < passes; ++pass) {
    std::fill(sum.begin(), sum.end(), Vector3f());
    std::fill(count.begin(), count.end(), 0);
    for (const MeshTriangle& t : m_triangles) {
      if (!TriangleValid(t, nv)) continue;
      for (int k = 0; k < 3; ++k) {
        const size_t v = static_cast<size_t>(t.m_v[k]);
        // Both other corners are added per triangle, so a vertex whose only triangle has its other
        // corners at (0,0,0) and (2,0,0) moves to (1,0,0).
        sum[v] += m_vertices[static_cast<size_t>(t.m_v[(k + 1) % 3])].m_pos;
        sum[v] += m_vertices[static_cast<size_t>(t.m_v[(k + 2) % 3])].m_pos;
        count[v] += 2;
      }
    }
    for (size_t v = 0; v < nv; ++v)
      if (count[v] > 0) m_vertices[v].m_pos = sum[v] / static_cast<float>(count[v]);
  }
}
