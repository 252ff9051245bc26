// The document's fibula cutting guide: a plate under the planned segments on
// the low-y side of the fibula with a ridge against the bone, slotted where
// the saw passes and grown from the plate so that detached pieces drop out,
// plus the saw-slot walls and the bars between them, and its export to STL.
//
// Fibula space is expressed in mandible units throughout (the fibula's
// largest extent is t = fibE / manE there); a length of L mm is L / manE.
#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/RegionGrow.h"
#include "analysis/SurfaceGeneration.h"
#include "core/Parallel.h"
#include "core/StlWriter.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"
#include "plan/PointNormalPlane.h"

namespace {

// Margins and sizes of the guide, mm.
constexpr float MARGIN_MM = 2.0f;      // plate thickness, ridge half-width, end-zone reach
constexpr float END_BAND_MM = 20.0f;   // end zones are 0.75 of this
constexpr float SLOT_HALF_MM = 3.0f;   // half-width of the ridge opening at a cut
constexpr float WALL_HEIGHT_MM = 2.0f; // wall parameter: walls 4 mm thick, 2 mm above the bone
constexpr float SAW_GAP_HALF_MM = 0.5f;
constexpr float WALL_WIDTH_MM = 6.0f;
constexpr float RANGE_EXTENSION_MM = 20.0f; // outer ends of the first and last segment
constexpr int16_t GUIDE_INSIDE = 32767;

const char* const NO_CASE = "no case is loaded";

// The fibula voxel grid in fibula space: voxel positions per axis and the
// visibility of each voxel (non-zero lookup-table opacity).
struct FibulaGrid {
  FibulaGrid(const CTVolume& v, float t)
      : nx(v.m_nx), ny(v.m_ny), nz(v.m_nz), voxels(v.m_pVoxels.get()), alpha(AlphaByValue(v)) {
    const Vector3f e = v.m_normExtent * t;
    Axis(px, nx, e.x);
    Axis(py, ny, e.y);
    Axis(pz, nz, e.z);
  }
  static void Axis(std::vector<float>& out, int n, float extent) {
    out.resize(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
      out[static_cast<size_t>(i)] = static_cast<float>(i) / static_cast<float>(n - 1) * extent - extent / 2.0f;
  }
  int64_t Index(int i, int j, int k) const { return (int64_t{k} * ny + j) * nx + i; }
  bool Visible(int64_t index) const { return alpha[static_cast<size_t>(voxels[index] + 32768)] != 0; }
  Vector3f At(int i, int j, int k) const {
    return Vector3f(px[static_cast<size_t>(i)], py[static_cast<size_t>(j)], pz[static_cast<size_t>(k)]);
  }

  int nx, ny, nz;
  const short* voxels;
  std::vector<unsigned char> alpha;
  std::vector<float> px, py, pz;
};

// Calls body(i, j, k, index) for every visible voxel, slices spread over the
// cores; `merge` runs once per chunk under a lock, after the chunk's voxels.
template <class Local, class Body, class Merge>
void ForVisibleVoxels(const FibulaGrid& g, const Local& start, Body body, Merge merge) {
  std::mutex lock;
  ParallelFor(0, g.nz, [&](int64_t z0, int64_t z1) {
    Local local = start;
    for (int k = static_cast<int>(z0); k < z1; ++k)
      for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i) {
          const int64_t index = g.Index(i, j, k);
          if (g.Visible(index)) body(local, i, j, k);
        }
    std::lock_guard<std::mutex> hold(lock);
    merge(local);
  });
}

bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The point common to the plane x = X, the plane (point, normal) and the
// plane y = Y. False when the planes have no single common point.
bool WallCorner(float X, const Vector3f& point, const Vector3f& normal, float Y, Vector3f& corner) {
  PointNormalPlane xPlane{Vector3f(X, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)};
  PointNormalPlane offset{point, normal};
  Vector3f direction, linePoint;
  if (!IntersectPlanes(xPlane, offset, direction, linePoint)) return false;
  if (!IntersectLinePlane(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, Y, 0.0f), linePoint, linePoint + direction,
                          corner))
    return false;
  return Finite(corner);
}

Vector3f Mid(const Vector3f& a, const Vector3f& b) { return (a + b) * 0.5f; }

} // namespace

bool CRZBasicFrameworkDoc::GetFibulaCutPlanes(std::vector<SegmentPlane>& planes) const {
  for (size_t s = 0; s < m_segments.size() && s < static_cast<size_t>(SEGMENT_SLOTS); ++s) {
    const Matrix4x4& m = m_segmentMatrices[s];
    const size_t first = planes.size();
    for (const SegmentPlane& end : m_segments[s].m_endPlanes) {
      SegmentPlane p = end;
      p.m_point = m.TransformPoint(end.m_point);
      p.m_normal = m.TransformDirection(end.m_normal);
      planes.push_back(p);
    }
    if (planes.size() - first != 2) continue;
    // Both normals point into the segment.
    SegmentPlane& e0 = planes[first];
    SegmentPlane& e1 = planes[first + 1];
    const Vector3f d = e1.m_point - e0.m_point;
    if (d.Dot(e0.m_normal) < 0.0f) e0.m_normal = -e0.m_normal;
    if (d.Dot(e1.m_normal) > 0.0f) e1.m_normal = -e1.m_normal;
  }
  return true;
}

bool CRZBasicFrameworkDoc::ComputeGuideBounds(std::vector<SegmentPlane> planes) {
  if (planes.empty() || !m_pFibulaVolume || !m_pMandibleVolume) return false;
  const float manE = m_pMandibleVolume->m_maxExtent;
  const float t = m_pFibulaVolume->m_maxExtent / manE;
  const float away = RANGE_EXTENSION_MM / manE;
  planes.front().m_point = planes.front().m_point - planes.front().m_normal * away;
  planes.back().m_point = planes.back().m_point - planes.back().m_normal * away;

  struct Box {
    int voxel[6] = {INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN};
    float box[6] = {FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX};
  };
  const FibulaGrid g(*m_pFibulaVolume, t);
  const size_t pairs = planes.size() / 2;
  Box all;
  ForVisibleVoxels(
      g, Box{},
      [&](Box& b, int i, int j, int k) {
        const Vector3f p = g.At(i, j, k);
        for (size_t s = 0; s < pairs; ++s) {
          const SegmentPlane& a = planes[2 * s];
          const SegmentPlane& c = planes[2 * s + 1];
          if (!((p - a.m_point).Dot(a.m_normal) >= 0.0f && (p - c.m_point).Dot(c.m_normal) >= 0.0f)) continue;
          const int idx[3] = {i, j, k};
          const float pos[3] = {p.x, p.y, p.z};
          for (int axis = 0; axis < 3; ++axis) {
            b.voxel[2 * axis] = std::min(b.voxel[2 * axis], idx[axis]);
            b.voxel[2 * axis + 1] = std::max(b.voxel[2 * axis + 1], idx[axis]);
            b.box[2 * axis] = std::min(b.box[2 * axis], pos[axis]);
            b.box[2 * axis + 1] = std::max(b.box[2 * axis + 1], pos[axis]);
          }
          return;
        }
      },
      [&](const Box& b) {
        for (int a = 0; a < 3; ++a) {
          all.voxel[2 * a] = std::min(all.voxel[2 * a], b.voxel[2 * a]);
          all.voxel[2 * a + 1] = std::max(all.voxel[2 * a + 1], b.voxel[2 * a + 1]);
          all.box[2 * a] = std::min(all.box[2 * a], b.box[2 * a]);
          all.box[2 * a + 1] = std::max(all.box[2 * a + 1], b.box[2 * a + 1]);
        }
      });
  for (int a = 0; a < 3; ++a) {
    m_fibulaVoxelRange[2 * a] = std::min(m_fibulaVoxelRange[2 * a], all.voxel[2 * a]);
    m_fibulaVoxelRange[2 * a + 1] = std::max(m_fibulaVoxelRange[2 * a + 1], all.voxel[2 * a + 1]);
  }
  std::copy(all.box, all.box + 6, m_fibulaBoxRange);
  return true;
}

bool CRZBasicFrameworkDoc::BuildGuideSlotMesh(const std::vector<SegmentPlane>& planes, std::vector<SlotExtent>& extents,
                                              float h, SurfaceMesh& mesh) {
  if (planes.empty() || !m_pFibulaVolume || !m_pMandibleVolume) return true;
  const CTVolume& fib = *m_pFibulaVolume;
  const float manE = m_pMandibleVolume->m_maxExtent;
  const float t = fib.m_maxExtent / manE;
  const size_t n = planes.size();
  if (extents.size() < n) extents.resize(n);

  // Every normal in the orientation of the first, so that minus and plus
  // sides are the same sides at every cut.
  struct Cut {
    Vector3f p, n;
    Vector3f inner[2], outer[2]; // points of the wall faces, minus and plus side
  };
  std::vector<Cut> cuts(n);
  const Vector3f n0 = planes.front().m_normal;
  const float gap = SAW_GAP_HALF_MM / manE;
  const float thick = 2.0f * h / manE;
  for (size_t l = 0; l < n; ++l) {
    Cut& c = cuts[l];
    c.p = planes[l].m_point;
    c.n = n0.Dot(planes[l].m_normal) < 0.0f ? -planes[l].m_normal : planes[l].m_normal;
    c.inner[0] = c.p - c.n * gap;
    c.outer[0] = c.inner[0] - c.n * thick;
    c.inner[1] = c.p + c.n * gap;
    c.outer[1] = c.inner[1] + c.n * thick;
  }

  const Vector3f step =
      Vector3f(fib.m_normExtent.x / fib.m_nx, fib.m_normExtent.y / fib.m_ny, fib.m_normExtent.z / fib.m_nz) * t;
  const float D = step.Length();
  const FibulaGrid g(fib, t);
  std::vector<SlotExtent> start(extents.begin(), extents.begin() + static_cast<std::ptrdiff_t>(n));
  ForVisibleVoxels(
      g, start,
      [&](std::vector<SlotExtent>& e, int i, int j, int k) {
        const Vector3f p = g.At(i, j, k);
        for (size_t l = 0; l < n; ++l) {
          const Cut& c = cuts[l];
          SlotExtent& x = e[l];
          if (std::fabs((p - c.p).Dot(c.n)) < D) x.m_maxY = std::max(x.m_maxY, p.y);
          for (int m = 0; m < 2; ++m) {
            if (std::fabs((p - c.inner[m]).Dot(c.n)) < D) x.m_innerMinX[m] = std::min(x.m_innerMinX[m], p.x);
            if (std::fabs((p - c.outer[m]).Dot(c.n)) < D) x.m_outerMinX[m] = std::min(x.m_outerMinX[m], p.x);
          }
        }
      },
      [&](const std::vector<SlotExtent>& e) {
        for (size_t l = 0; l < n; ++l) {
          extents[l].m_maxY = std::max(extents[l].m_maxY, e[l].m_maxY);
          for (int m = 0; m < 2; ++m) {
            extents[l].m_innerMinX[m] = std::min(extents[l].m_innerMinX[m], e[l].m_innerMinX[m]);
            extents[l].m_outerMinX[m] = std::min(extents[l].m_outerMinX[m], e[l].m_outerMinX[m]);
          }
        }
      });

  // Walls, minus then plus side of every cut. A wall whose extents no bone
  // set, or whose corners do not exist, would be built from the extents'
  // start values or from undefined points: it is left out.
  struct Wall {
    std::array<Vector3f, 8> c;
    bool built = false;
  };
  std::vector<std::array<Wall, 2>> walls(n);
  const float bottom = m_fibulaBoxRange[2];
  for (size_t l = 0; l < n; ++l) {
    const Cut& c = cuts[l];
    Vector3f w = c.n.Cross(Vector3f(0.0f, 1.0f, 0.0f));
    const bool across = w.Normalize();
    w = w * (WALL_WIDTH_MM / manE);
    if (w.x > 0.0f) w = -w;
    const SlotExtent& x = extents[l];
    for (int m = 0; m < 2; ++m) {
      if (!across || bottom == FLT_MAX || x.m_maxY == -FLT_MAX || x.m_innerMinX[m] == FLT_MAX ||
          x.m_outerMinX[m] == FLT_MAX)
        continue;
      const float top = x.m_maxY + h / manE;
      Wall& wall = walls[l][static_cast<size_t>(m)];
      std::array<Vector3f, 8>& k = wall.c;
      if (!WallCorner(x.m_innerMinX[m], c.inner[m], c.n, bottom, k[0]) ||
          !WallCorner(x.m_innerMinX[m], c.inner[m], c.n, top, k[1]) ||
          !WallCorner(x.m_outerMinX[m], c.outer[m], c.n, bottom, k[4]) ||
          !WallCorner(x.m_outerMinX[m], c.outer[m], c.n, top, k[5]))
        continue;
      k[2] = k[1] + w;
      k[3] = k[0] + w;
      k[6] = k[5] + w;
      k[7] = k[4] + w;
      wall.built = true;
      mesh.AddBox(k);
    }
  }
  // Bars between the facing walls of consecutive cuts, half a wall wide.
  for (size_t l = 0; l + 1 < n; ++l) {
    const Wall& W = walls[l][1];
    const Wall& V = walls[l + 1][0];
    if (!W.built || !V.built) continue;
    mesh.AddBox({Mid(W.c[4], W.c[7]), Mid(W.c[5], W.c[6]), W.c[6], W.c[7], Mid(V.c[4], V.c[7]), Mid(V.c[5], V.c[6]),
                 V.c[6], V.c[7]});
  }
  return true;
}

bool CRZBasicFrameworkDoc::GenerateFibulaGuide(std::string* failure) {
  auto fail = [&](const char* why) {
    if (failure) *failure = why;
    m_guideMesh.Clear();
    MarkViewChanged();
    return false;
  };
  if (!m_pFibulaVolume || !m_pMandibleVolume || !m_pFibulaCentreLine || !m_pFibulaVolume->m_pLut) return fail(NO_CASE);
  if (m_segments.empty()) return fail("no fibula segments are planned");

  const CTVolume& fib = *m_pFibulaVolume;
  const float fibE = fib.m_maxExtent;
  const float manE = m_pMandibleVolume->m_maxExtent;
  const float t = fibE / manE;
  const int nx = fib.m_nx, ny = fib.m_ny, nz = fib.m_nz;
  const Vector3f e = fib.m_normExtent;
  const int mx = static_cast<int>(MARGIN_MM / (fibE * e.x / nx));
  const int my = static_cast<int>(MARGIN_MM / (fibE * e.y / ny));
  const int mz = static_cast<int>(MARGIN_MM / (fibE * e.z / nz));
  const int band = static_cast<int>(END_BAND_MM / (fibE * e.z / nz));
  const float slotHalf = SLOT_HALF_MM / manE;

  // The guide grid is the fibula's, as for the fibula surface.
  SetUpVolumeGrid(fib, m_guideMesh);
  for (int a = 0; a < 3; ++a) {
    m_fibulaBoxRange[2 * a] = FLT_MAX;
    m_fibulaBoxRange[2 * a + 1] = -FLT_MAX;
    m_fibulaVoxelRange[2 * a] = INT_MAX;
    m_fibulaVoxelRange[2 * a + 1] = INT_MIN;
  }
  if (!AllocateField(m_guideMesh, static_cast<size_t>(fib.VoxelCount())))
    return fail("there is not enough memory for the guide");
  SurfaceMesh slots;

  std::vector<SegmentPlane> planes;
  GetFibulaCutPlanes(planes);
  ComputeGuideBounds(planes);
  std::vector<SlotExtent> extents(planes.size());
  BuildGuideSlotMesh(planes, extents, WALL_HEIGHT_MM, slots);

  // Marking: the plate under the bone and the ridge under the centre line,
  // near the ends only where bone is close.
  const FibulaGrid g(fib, t);
  const int64_t minX = m_fibulaVoxelRange[0], maxX = m_fibulaVoxelRange[1];
  const int64_t minY = m_fibulaVoxelRange[2], maxY = m_fibulaVoxelRange[3];
  const int64_t minZ = m_fibulaVoxelRange[4], maxZ = m_fibulaVoxelRange[5];
  const int64_t zLo = std::max<int64_t>(minZ, 0), zHi = std::min<int64_t>(maxZ, nz - 1);
  const int64_t yLo = std::max<int64_t>(minY - my, 0), yHi = std::min<int64_t>(maxY, ny - 1);
  const int64_t xLo = std::max<int64_t>(minX - 2 * mx, 0), xHi = std::min<int64_t>(maxX + 2 * mx, nx - 1);
  const Vector3f* centre = m_pFibulaCentreLine.get();
  const float ext = e.x * t, eyt = e.y * t;
  int16_t* field = m_guideMesh.m_pField.data();
  auto boneNear = [&](int64_t x, int64_t y, int64_t z) {
    for (int64_t k = std::max<int64_t>(z - mz, 0); k < std::min<int64_t>(z + mz, nz); ++k)
      for (int64_t j = std::max<int64_t>(y - my, 0); j < std::min<int64_t>(y + my, ny); ++j)
        for (int64_t i = std::max<int64_t>(x - mx, 0); i < std::min<int64_t>(x + mx, nx); ++i)
          if (g.Visible(g.Index(static_cast<int>(i), static_cast<int>(j), static_cast<int>(k)))) return true;
    return false;
  };
  if (zLo < zHi) {
    ParallelFor(zLo, zHi, [&](int64_t z0, int64_t z1) {
      for (int64_t z = z0; z < z1; ++z) {
        const Vector3f c = centre[z];
        const int64_t cx = static_cast<int64_t>((c.x + ext / 2.0f) / ext * static_cast<float>(nx - 1));
        const int64_t cy = static_cast<int64_t>((c.y + eyt / 2.0f) / eyt * static_cast<float>(ny - 1));
        const bool endZone = static_cast<double>(z) < static_cast<double>(zLo) + 0.75 * band ||
                             static_cast<double>(zHi - z - 1) < 0.75 * band;
        for (int64_t y = yLo; y < yHi; ++y) {
          if (!(y < cy - 3 * my)) continue;
          for (int64_t x = xLo; x < xHi; ++x) {
            const int64_t index = (z * ny + y) * nx + x;
            if (g.Visible(index)) continue;
            if (!(y < minY || (cx - mx <= x && x < cx + mx))) continue;
            if (endZone && !boneNear(x, y, z)) continue;
            field[index] = GUIDE_INSIDE;
          }
        }
      }
    });
  }

  // Slots: the ridge (never the plate) opens where the saw passes.
  ParallelFor(0, nz, [&](int64_t z0, int64_t z1) {
    for (int64_t z = z0; z < z1; ++z)
      for (int64_t y = std::max<int64_t>(minY, 0); y < ny; ++y)
        for (int64_t x = 0; x < nx; ++x) {
          const int64_t index = (z * ny + y) * nx + x;
          if (field[index] == 0) continue;
          const Vector3f p = g.At(static_cast<int>(x), static_cast<int>(y), static_cast<int>(z));
          for (const SegmentPlane& c : planes)
            if (std::fabs((p - c.m_point).Dot(c.m_normal)) <= slotHalf) {
              field[index] = 0;
              break;
            }
        }
  });

  // Seed: the first marked voxel of the last plate row that has one.
  int64_t seed[3] = {-1, -1, -1};
  for (int64_t y = yLo; y < minY; ++y)
    for (int64_t z = zLo; z < zHi; ++z)
      for (int64_t x = xLo; x < xHi; ++x)
        if (field[(z * ny + y) * nx + x] > 0) {
          seed[0] = x;
          seed[1] = y;
          seed[2] = z;
          break;
        }
  // Without a plate voxel there is nothing to grow the guide from.
  if (seed[0] < 0) {
    std::vector<int16_t>().swap(m_guideMesh.m_pField);
    return fail("no guide plate could be placed under the planned segments");
  }
  if (!RegionGrow3D(field, nx, ny, nz, static_cast<int>(seed[0]), static_cast<int>(seed[1]), static_cast<int>(seed[2]),
                    0.0f, 1.0f)) {
    std::vector<int16_t>().swap(m_guideMesh.m_pField);
    return fail("the guide could not be grown from its plate (not enough memory)");
  }

  m_guideMesh.MarchingCubes();
  std::vector<int16_t>().swap(m_guideMesh.m_pField);
  // Into mandible units, the frame of the fibula view and of the walls.
  for (MeshVertex& v : m_guideMesh.m_vertices) v.m_pos = v.m_pos * fibE / manE;
  m_guideMesh.SmoothWorkingPositions(SURFACE_SMOOTHING_PASSES);

  const int base = m_guideMesh.m_nVertex;
  m_guideMesh.m_vertices.Append(slots.m_vertices.begin(), slots.m_vertices.end());
  for (MeshTriangle tri : slots.m_triangles) {
    for (int& index : tri.m_v) index += base;
    m_guideMesh.m_triangles.push_back(tri);
  }
  m_guideMesh.m_nVertex = static_cast<int>(m_guideMesh.m_vertices.size());
  m_guideMesh.m_nTriangle = static_cast<int>(m_guideMesh.m_triangles.size());

  m_guideMesh.ComputeNormals();
  // Output in fibula units, for the writer given the fibula volume.
  for (MeshVertex& v : m_guideMesh.m_vertices) v.m_orgPos = v.m_pos * manE / fibE;
  MarkViewChanged();
  return true;
}

SurfaceExportResult CRZBasicFrameworkDoc::ExportFibulaGuide() {
  SurfaceExportResult r;
  r.path = m_caseFolder + "guide.stl";
  const std::string both = m_caseFolder + "guide_with_fib.stl";
  // Each file moves from kept to written as it is replaced.
  r.keptFiles = {r.path, both};
  auto written = [&r](const std::string& path) {
    r.keptFiles.erase(std::find(r.keptFiles.begin(), r.keptFiles.end(), path));
    r.writtenFiles.push_back(path);
  };
  if (!IsCaseLoaded()) {
    r.reason = NO_CASE;
    return r;
  }
  if (!GenerateFibulaGuide(&r.reason)) return r;
  r.vertexCount = m_guideMesh.m_nVertex;
  r.triangleCount = m_guideMesh.m_nTriangle;
  const CTVolume& fib = *m_pFibulaVolume;
  if (!WriteMeshSTL(r.path, m_guideMesh, fib, false, &r.reason)) return r;
  written(r.path);
  if (m_fibulaSurface.m_nVertex == 0) {
    r.keptFiles.insert(r.keptFiles.begin(), m_caseFolder + "fib.stl");
    const SurfaceExportResult surface = ExportFibulaSurface();
    if (!surface.written) {
      r.path = surface.path;
      r.reason = surface.reason;
      return r;
    }
    written(surface.path);
  }
  // One file of both, written as a whole: a failure leaves no half of it.
  if (!WriteMeshesSTL(both, {&m_fibulaSurface, &m_guideMesh}, fib.m_maxExtent, &r.reason)) {
    r.path = both;
    return r;
  }
  written(both);
  r.written = true;
  return r;
}
