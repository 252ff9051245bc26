/*
 * Cuts tetrahedral models into polygons on planes facing the view direction d and draws them back
 * to front as blended, 3-D-textured slices. PreparePlanes fixes one set of planes over the depth
 * range of all models, SliceInterleaved files each tetrahedron's cut polygons into per-plane
 * lists, BuildVertexArray packs them into one interleaved array with a start index per plane, and
 * Draw or DrawMulti then draw plane by plane with the uniforms and slice program of each row.
 * While drawing, scissor rectangles keep each plane to the window area its polygons cover inside
 * the volume's occupied boxes (and the lower-border slab); when that area cannot be worked out,
 * the plane is drawn over the whole viewport. LimitToPixel and RestoreDepthAt redraw only the
 * depths at one pixel, using the row layout of the last draw.
 */
#include "render/VolumeSlicer.h"

#include <algorithm>
#include <cmath>

#include "core/TetraModel.h"
#include "core/VolumeGraphics.h"
#include "render/GLEntryPoints.h"
#include "render/ShaderContract.h"
#include "render/ShaderUniforms.h"
#include "render/VolumeOccupancy.h"

// The most planes a slicing may use; SliceLimit caps it at MAX_SLICES, and with zero or less
// PreparePlanes gives up.
int g_maxSlices = MAX_SLICES;

namespace {
// When false, DrawPlane draws every plane over the whole viewport.
bool g_skipEmptySpace = true;
} // namespace

void EnableEmptySpaceSkipping(bool enable) { g_skipEmptySpace = enable; }

namespace {

// Depth key: smaller is farther from the eye.
inline float DepthKey(const Vector3f& p, const Vector3f& d) { return -(p.Dot(d)); }

bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// True when all four vertex indices of tetrahedron t lie in 0 .. vertexCount - 1; the depth keys
// are only indexed after this check.
bool ValidTetra(const TetraModel& model, int t, int vertexCount) {
  const int* v = model.m_pTetras[static_cast<size_t>(t)].m_v;
  for (int i = 0; i < 4; ++i)
    if (v[i] < 0 || v[i] >= vertexCount) return false;
  return true;
}

// The declared vertex count, limited to the vertices stored and 0 when negative, so loops never
// index past m_pVertices.
int VertexCount(const TetraModel& model) {
  const int n = model.m_nVertex;
  const int stored = static_cast<int>(model.m_pVertices.size());
  return n < 0 ? 0 : (n < stored ? n : stored);
}

// As VertexCount, for the tetrahedra.
int TetraCount(const TetraModel& model) {
  const int n = model.m_nTetra;
  const int stored = static_cast<int>(model.m_pTetras.size());
  return n < 0 ? 0 : (n < stored ? n : stored);
}

} // namespace

// The pitch starts as the diagonal of the unit cube divided by the slice limit (by 1 when the
// limit is not positive). A list exists for every possible slice index from the start.
VolumeSlicer::VolumeSlicer() : m_pitch(std::sqrt(3.0f) / static_cast<float>(SliceLimit() > 0 ? SliceLimit() : 1)) {
  m_pSliceLists.resize(MAX_SLICES);
}

int VolumeSlicer::SliceLimit() const { return g_maxSlices > MAX_SLICES ? MAX_SLICES : g_maxSlices; }

// Only the lists of the last slicing hold polygons; their storage is kept for Commit to reuse.
void VolumeSlicer::Clear() {
  for (int j = 0; j < m_nSlices; ++j) m_pSliceLists[static_cast<size_t>(j)].m_nPolygons = 0;
  m_nSlices = 0;
  m_nPolygons = 0;
}

// Finds the depth range and the planes for all the given models together, so interleaved models
// share one set of planes. Returns false, with m_nSlices 0, when there is nothing to slice.
bool VolumeSlicer::PreparePlanes(const TetraModel* const* models, int count, const Vector3f& d) {
  const int n = SliceLimit();
  Clear();
  if (n <= 0 || !Finite(d)) return false;
  // The pitch is recomputed on each call because g_maxSlices may change between slicings.
  m_pitch = std::sqrt(3.0f) / static_cast<float>(n);

  bool any = false;
  Vector3f farPoint;
  for (int m = 0; m < count; ++m) {
    const TetraModel& model = *models[m];
    const int vertices = VertexCount(model);
    for (int i = 0; i < vertices; ++i) {
      const Vector3f& p = model.m_pVertices[static_cast<size_t>(i)].m_pos;
      const float f = DepthKey(p, d);
      // A vertex at a non-finite position takes no part in the range.
      if (!std::isfinite(f)) continue;
      if (!any) {
        m_minDist = m_maxDist = f;
        // The farthest vertex, the one with the smallest key, anchors plane 0.
        farPoint = p;
        any = true;
      } else {
        if (f < m_minDist) {
          m_minDist = f;
          farPoint = p;
        }
        if (f > m_maxDist) m_maxDist = f;
      }
    }
  }
  if (!any) return false;

  // Worked example with a limit of 100, so a pitch near 0.01732: a range of 2 gives 115.5 planes,
  // more than the limit, so 100 planes with the pitch widened to 0.02. A range of 0.5 gives 28.87
  // planes, truncated to 28 at the original pitch.
  const float range = std::fabs(m_maxDist - m_minDist);
  const float planes = range / m_pitch;
  if (planes > static_cast<float>(n)) {
    m_nSlices = n;
    m_pitch = range / static_cast<float>(n);
  } else {
    m_nSlices = static_cast<int>(planes);
  }
  // A range thinner than one pitch yields no plane.
  if (m_nSlices <= 0) {
    m_nSlices = 0;
    return false;
  }
  m_planePoints.resize(static_cast<size_t>(m_nSlices));
  for (int j = 0; j < m_nSlices; ++j)
    m_planePoints[static_cast<size_t>(j)] = farPoint - d * (static_cast<float>(j) * m_pitch);
  return true;
}

bool VolumeSlicer::Slice(const TetraModel& model, const Vector3f& d) {
  const TetraModel* models[1] = {&model};
  // Returns true even when nothing was sliced; m_nSlices is then 0.
  if (PreparePlanes(models, 1, d)) SliceInterleaved(model, 1, 0, d);
  return true;
}

int VolumeSlicer::SliceMulti(const TetraModel& model0, const TetraModel& model1, const TetraModel& model2,
                             const TetraModel* model3, const Vector3f& d) {
  const TetraModel* models[4] = {&model0, &model1, &model2, model3};
  // model3 is optional: the K returned (3 or 4) is the row count DrawMulti expects.
  const int K = model3 ? 4 : 3;
  if (PreparePlanes(models, K, d))
    for (int m = 0; m < K; ++m) SliceInterleaved(*models[m], K, m, d);
  return K;
}

void VolumeSlicer::SliceInterleaved(const TetraModel& model, int K, int m, const Vector3f& d) {
  const int vertices = VertexCount(model);
  // Each vertex's depth key is computed once per model, not once per tetrahedron corner.
  m_depthKeys.resize(static_cast<size_t>(vertices));
  for (int i = 0; i < vertices; ++i)
    m_depthKeys[static_cast<size_t>(i)] = DepthKey(model.m_pVertices[static_cast<size_t>(i)].m_pos, d);

  const int tetras = TetraCount(model);
  for (int t = 0; t < tetras; ++t) {
    if (!ValidTetra(model, t, vertices)) continue;
    const int* v = model.m_pTetras[static_cast<size_t>(t)].m_v;
    float lo = m_depthKeys[static_cast<size_t>(v[0])];
    float hi = lo;
    for (int i = 1; i < 4; ++i) {
      const float f = m_depthKeys[static_cast<size_t>(v[i])];
      if (f < lo) lo = f;
      if (f > hi) hi = f;
    }
    // Also rejects tetrahedra with a vertex at a non-finite position.
    if (!(lo >= m_minDist && hi <= m_maxDist)) continue;
    // span is the number of pitches the tetrahedron's depth extent covers, plus one. first is the
    // index of the plane at or below lo; the quotient is non-negative, so truncation acts as
    // floor. r0 is the plane with residue m in the group of K planes that holds first.
    const int span = static_cast<int>((hi - lo) / m_pitch) + 1;
    const int first = static_cast<int>((lo - m_minDist) / m_pitch);
    const int r0 = first - (first % K) + m;
    for (int i = 0; i * K < span; ++i) {
      const int k = r0 + i * K;
      // Planes past the last one are not tried.
      if (k >= m_nSlices) break;
      // The edge walk: a triangle comes out of the first three edges, a
      // quadrilateral in an order that needs no sorting.
      SlicePolygon poly;
      IntersectTetraEdge(model, v[0], v[1], k, d, poly);
      IntersectTetraEdge(model, v[0], v[2], k, d, poly);
      IntersectTetraEdge(model, v[0], v[3], k, d, poly);
      // Three points from the edges at v0 are taken as the whole triangle. Otherwise the edges
      // between the other corners supply the rest, and the later ones are tried only while fewer
      // than four points are found.
      if (poly.m_nPoints != 3) {
        IntersectTetraEdge(model, v[1], v[2], k, d, poly);
        if (poly.m_nPoints <= 3) IntersectTetraEdge(model, v[1], v[3], k, d, poly);
        if (poly.m_nPoints <= 3) IntersectTetraEdge(model, v[2], v[3], k, d, poly);
      }
      // With fewer than three points (a plane that only touches a corner or an edge), no polygon
      // is made.
      if (poly.m_nPoints >= 3) Commit(k, poly);
    }
  }
}

void VolumeSlicer::IntersectTetraEdge(const TetraModel& model, int a, int b, int k, const Vector3f& d,
                                      SlicePolygon& poly) const {
  // A plane cuts a tetrahedron in at most four points.
  if (poly.m_nPoints >= 4) return;
  const MeshVertex& va = model.m_pVertices[static_cast<size_t>(a)];
  const MeshVertex& vb = model.m_pVertices[static_cast<size_t>(b)];
  const float den = d.Dot(vb.m_pos - va.m_pos);
  // An edge parallel to the plane has no single crossing.
  if (den == 0.0f) return;
  // t is the fraction of the way from a to b where the edge meets plane k; a t outside 0 .. 1, or
  // a NaN, means the edge misses the plane.
  const float t = d.Dot(m_planePoints[static_cast<size_t>(k)] - va.m_pos) / den;
  if (!(t >= 0.0f && t <= 1.0f)) return;
  const Vector3f x = va.m_pos * (1.0f - t) + vb.m_pos * t;
  // A plane through a corner meets each edge at that corner in the same point; exact duplicates
  // are dropped so the corner counts once.
  for (int i = 0; i < poly.m_nPoints; ++i)
    if (poly.m_pos[i] == x) return;
  poly.m_pos[poly.m_nPoints] = x;
  // The texture point is interpolated from the corners' m_orgPos with the same t, so position and
  // texture stay in step.
  poly.m_tex[poly.m_nPoints] = va.m_orgPos * (1.0f - t) + vb.m_orgPos * t;
  ++poly.m_nPoints;
}

void VolumeSlicer::Commit(int k, const SlicePolygon& poly) {
  SliceList& list = m_pSliceLists[static_cast<size_t>(k)];
  // Polygons beyond MAX_SLICE_POLYGONS on one plane are dropped.
  if (list.m_nPolygons >= MAX_SLICE_POLYGONS) return;
  // Slots left from an earlier slicing are overwritten before the list grows.
  if (static_cast<size_t>(list.m_nPolygons) < list.m_pPolygons.size())
    list.m_pPolygons[static_cast<size_t>(list.m_nPolygons)] = poly;
  else
    list.m_pPolygons.push_back(poly);
  ++list.m_nPolygons;
  ++m_nPolygons;
}

void VolumeSlicer::BuildVertexArray() {
  m_vertices.clear();
  // m_planeStart holds the index of each plane's first vertex and, at m_nSlices, the total, so
  // plane j spans m_planeStart[j] .. m_planeStart[j + 1] - 1.
  m_planeStart.assign(static_cast<size_t>(m_nSlices) + 1, 0);
  // Each vertex is six floats, texture coordinate then position, the layout BeginSlices points the
  // client arrays at. The texture coordinates are shifted by 0.5 here and in Outline alike, so the
  // clipping boxes and the drawn coordinates agree.
  auto put = [this](const SlicePolygon& p, int i) {
    m_vertices.push_back(p.m_tex[i].x + 0.5f);
    m_vertices.push_back(p.m_tex[i].y + 0.5f);
    m_vertices.push_back(p.m_tex[i].z + 0.5f);
    m_vertices.push_back(p.m_pos[i].x);
    m_vertices.push_back(p.m_pos[i].y);
    m_vertices.push_back(p.m_pos[i].z);
  };
  for (int j = 0; j < m_nSlices; ++j) {
    m_planeStart[static_cast<size_t>(j)] = static_cast<int>(m_vertices.size() / 6);
    const SliceList& list = m_pSliceLists[static_cast<size_t>(j)];
    for (int q = 0; q < list.m_nPolygons; ++q) {
      const SlicePolygon& p = list.m_pPolygons[static_cast<size_t>(q)];
      if (p.m_nPoints == 3) {
        put(p, 0);
        put(p, 1);
        put(p, 2);
      } else {
        // The quad strip 0 1 2 3 as the two triangles, vertices in the order,
        // that the rasteriser makes of it: the same pixels to the bit.
        put(p, 0);
        put(p, 1);
        // The triangles 0 1 3 and 3 2 0 cover the outline 0 1 3 2 of the strip.
        put(p, 3);
        put(p, 3);
        put(p, 2);
        put(p, 0);
      }
    }
  }
  m_planeStart[static_cast<size_t>(m_nSlices)] = static_cast<int>(m_vertices.size() / 6);
}

void VolumeSlicer::DrawVertexRange(int first, int count) const {
  // Draws count vertices from first as triangles, through the current client arrays and program;
  // an empty range makes no call.
  if (count > 0) glDrawArrays(GL_TRIANGLES, first, count);
}

namespace {

// Blending, 3-D texturing and the depth test for the slices, and the client
// arrays of the slice vertices (texture coordinate, then position).
void BeginSlices(const std::vector<float>& vertices) {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_3D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  SetUniform1i("flag", FLAG_VOLUME_SLICES);
  glClientActiveTexture(GL_TEXTURE0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  const GLsizei stride = 6 * sizeof(float);
  // Both pointers refer into vertices, so m_vertices must not change between BeginSlices and
  // EndSlices.
  glTexCoordPointer(3, GL_FLOAT, stride, vertices.data());
  glVertexPointer(3, GL_FLOAT, stride, vertices.data() + 3);
}

void EndSlices() {
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_3D);
  // Surfaces and text that follow draw with the whole program.
  UseShaderProgram();
}

} // namespace

// A polygon point with its texture position (0 .. 1).
struct ClipPoint {
  float pos[3];
  float tex[3];
};

namespace {

// Rows of these states are the only ones that may draw the lower-border band in DrawPlane.
bool MainRow(int state) { return state == MAIN_NORMAL || state == MAIN_CUT_SEG2 || state == MAIN_CUT_SEG3; }

// Keeps the part of poly (n points, convex, in drawing order) where
// posCoef . pos + texCoef . tex + offset >= 0; returns the new point count.
int ClipAgainst(ClipPoint* poly, int n, const float* posCoef, const float* texCoef, float offset) {
  // A point's signed distance from the half-space boundary, combining its position and its texture
  // coordinate.
  auto value = [&](const ClipPoint& p) {
    return posCoef[0] * p.pos[0] + posCoef[1] * p.pos[1] + posCoef[2] * p.pos[2] + texCoef[0] * p.tex[0] +
           texCoef[1] * p.tex[1] + texCoef[2] * p.tex[2] + offset;
  };
  ClipPoint out[12];
  int m = 0;
  // One half-space step of polygon clipping: each edge keeps its start point when that point is
  // inside, and adds the crossing point when the edge enters or leaves. A convex polygon grows by
  // at most one point per clip, and m < 11 keeps both possible writes of an iteration within out.
  for (int i = 0; i < n && m < 11; ++i) {
    const ClipPoint& a = poly[i];
    const ClipPoint& b = poly[(i + 1) % n];
    const float da = value(a);
    const float db = value(b);
    if (da >= 0.0f) out[m++] = a;
    if ((da >= 0.0f) != (db >= 0.0f)) {
      // da and db differ in sign here, so da - db is non-zero and t lies in 0 .. 1.
      const float t = da / (da - db);
      ClipPoint& c = out[m++];
      for (int k = 0; k < 3; ++k) {
        c.pos[k] = a.pos[k] + (b.pos[k] - a.pos[k]) * t;
        c.tex[k] = a.tex[k] + (b.tex[k] - a.tex[k]) * t;
      }
    }
  }
  // poly must have room for the result; every caller passes an array of 12.
  std::copy(out, out + m, poly);
  return m;
}

// The points of polygon p in outline order; returns their count.
int Outline(const SlicePolygon& p, ClipPoint* poly) {
  // A quadrilateral is drawn as the strip 0 1 2 3: its outline is 0 1 3 2.
  const int order[4] = {0, 1, p.m_nPoints == 4 ? 3 : 2, 2};
  const int n = p.m_nPoints == 4 ? 4 : 3;
  for (int i = 0; i < n; ++i) {
    const int s = order[i];
    // The same 0.5 texture shift as in BuildVertexArray.
    poly[i] = {{p.m_pos[s].x, p.m_pos[s].y, p.m_pos[s].z},
               {p.m_tex[s].x + 0.5f, p.m_tex[s].y + 0.5f, p.m_tex[s].z + 0.5f}};
  }
  return n;
}

} // namespace

// Captures the matrices and viewport the planes are drawn with. It must run before DrawPlane,
// whose window projection and band test depend on them.
void VolumeSlicer::BeginSkipping() {
  double modelview[16];
  double projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, m_viewport);
  m_modelviewIdentity = true;
  for (int k = 0; k < 16; ++k)
    if (modelview[k] != (k % 5 == 0 ? 1.0 : 0.0)) m_modelviewIdentity = false;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double sum = 0.0;
      // m_mvp is projection times modelview, column-major as OpenGL stores it, so m_mvp[c * 4 + r]
      // holds row r, column c.
      for (int k = 0; k < 4; ++k) sum += projection[k * 4 + r] * modelview[c * 4 + k];
      m_mvp[c * 4 + r] = sum;
    }
  // DrawPlane sets m_skipped once any plane is drawn through scissor rectangles rather than whole.
  m_skipped = false;
  // Scissoring stays on for every plane; a plane drawn whole sets the scissor to the viewport.
  glEnable(GL_SCISSOR_TEST);
}

void VolumeSlicer::EndSkipping() { glDisable(GL_SCISSOR_TEST); }

// Projects the polygon to window coordinates, grows rect by its points and appends them to
// m_window as one more polygon. Returns false when a point has a clip w that is not positive, or
// is NaN, since such a point has no window position; the caller then draws the plane whole.
bool VolumeSlicer::AddToWindow(const ClipPoint* poly, int n, double* rect) {
  if (n <= 0) return true;
  // m_windowStart holds the start of each polygon and, last, the end of the final one; the leading
  // 0 comes with the first polygon.
  if (m_windowStart.empty()) m_windowStart.push_back(0);
  for (int i = 0; i < n; ++i) {
    const double v[4] = {poly[i].pos[0], poly[i].pos[1], poly[i].pos[2], 1.0};
    double c[4];
    for (int r = 0; r < 4; ++r)
      c[r] = m_mvp[r] * v[0] + m_mvp[4 + r] * v[1] + m_mvp[8 + r] * v[2] + m_mvp[12 + r] * v[3];
    if (!(c[3] > 0.0)) return false;
    // The viewport transform maps normalised x and y in -1 .. 1 to pixels.
    const double wx = m_viewport[0] + m_viewport[2] * (c[0] / c[3] + 1.0) * 0.5;
    const double wy = m_viewport[1] + m_viewport[3] * (c[1] / c[3] + 1.0) * 0.5;
    rect[0] = std::min(rect[0], wx);
    rect[1] = std::min(rect[1], wy);
    rect[2] = std::max(rect[2], wx);
    rect[3] = std::max(rect[3], wy);
    m_window.push_back(wx);
    m_window.push_back(wy);
  }
  m_windowStart.push_back(static_cast<int>(m_window.size() / 2));
  return true;
}

namespace {

// Rows per band of the scissor rectangles, and the most bands a plane is
// cut into (a plane reaching further out is kept to one rectangle).
constexpr int kBandRows = 16;
// At more than 256 bands of 16 rows, that is over 4096 rows, the plane is drawn through a single
// rectangle.
constexpr int kMaxBands = 256;
// Pixels a rectangle may cover beyond its bands' own before two bands are
// drawn apart: each drawing costs the vertices and the set-up again.
constexpr double kMergeSlack = 1000.0;

// Two pixels around the window points cover the rounding of the corners.
int LowEdge(double v) { return static_cast<int>(std::floor(std::max(v, -1e6))) - 2; }
// Both edge helpers clamp to 1e6 in size first, so a point far outside the window stays within int
// range.
int HighEdge(double v) { return static_cast<int>(std::ceil(std::min(v, 1e6))) + 2; }

} // namespace

// Draws the plane's range through scissor rectangles covering what m_window's polygons reach
// within ix0 .. ix1 and iy0 .. iy1. The rows are cut into bands, each band's covered x intervals
// are found and joined, and runs of similar bands are merged into taller rectangles.
void VolumeSlicer::DrawInBands(int first, int count, int ix0, int iy0, int ix1, int iy1) {
  // Ceiling division: for example, 40 rows give 3 bands, the last one 8 rows tall (see y1 below).
  const int bands = (iy1 - iy0 + kBandRows - 1) / kBandRows;
  if (bands > kMaxBands) {
    glScissor(ix0, iy0, ix1 - ix0, iy1 - iy0);
    DrawVertexRange(first, count);
    return;
  }
  // Each polygon gives each band it reaches its x extent over the band's
  // rows and two more on either side, where a pixel centre of the band may
  // lie after rounding.
  m_spans.clear();
  for (size_t p = 0; p + 1 < m_windowStart.size(); ++p) {
    const double* w = m_window.data() + 2 * static_cast<size_t>(m_windowStart[p]);
    const int n = m_windowStart[p + 1] - m_windowStart[p];
    double yLo = w[1];
    double yHi = w[1];
    for (int i = 1; i < n; ++i) {
      yLo = std::min(yLo, w[2 * i + 1]);
      yHi = std::max(yHi, w[2 * i + 1]);
    }
    // b0 .. b1 are the bands that the polygon's y extent, widened by two pixels, falls in.
    const int b0 = std::clamp(static_cast<int>(std::floor((yLo - 2.0 - iy0) / kBandRows)), 0, bands - 1);
    const int b1 = std::clamp(static_cast<int>(std::floor((yHi + 2.0 - iy0) / kBandRows)), 0, bands - 1);
    for (int b = b0; b <= b1; ++b) {
      const double ya = iy0 + b * kBandRows - 2.0;
      const double yb = iy0 + (b + 1) * kBandRows + 2.0;
      double lo = 1e300;
      double hi = -1e300;
      for (int i = 0; i < n; ++i) {
        const double xi = w[2 * i];
        const double yi = w[2 * i + 1];
        // For a convex polygon, the x extent over rows ya .. yb is reached either at a corner
        // inside those rows or where an edge crosses ya or yb.
        if (yi >= ya && yi <= yb) {
          lo = std::min(lo, xi);
          hi = std::max(hi, xi);
        }
        const int k = (i + 1) % n;
        const double xk = w[2 * k];
        const double yk = w[2 * k + 1];
        for (const double yc : {ya, yb}) {
          // Only edges with one end on each side of yc cross it, which also keeps yk - yi
          // non-zero.
          if ((yi < yc) == (yk < yc)) continue;
          const double x = xi + (xk - xi) * ((yc - yi) / (yk - yi));
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
      }
      if (lo <= hi) m_spans.push_back({b, LowEdge(lo), HighEdge(hi)});
    }
  }
  // The spans of a band sorted and joined where they overlap or the gap
  // between them is cheaper to shade than a drawing of its own: the
  // intervals of each band are disjoint.
  std::sort(m_spans.begin(), m_spans.end(),
            [](const Span& l, const Span& r) { return l.band != r.band ? l.band < r.band : l.x0 < r.x0; });
  // The allowed gap is 62 pixels: a gap that wide over 16 rows costs about kMergeSlack pixels of
  // shading.
  const int gap = static_cast<int>(kMergeSlack / kBandRows);
  m_intervals.clear();
  m_bandFirst.assign(static_cast<size_t>(bands) + 1, 0);
  size_t s = 0;
  for (int b = 0; b < bands; ++b) {
    m_bandFirst[static_cast<size_t>(b)] = static_cast<int>(m_intervals.size());
    const size_t bandFirst = m_intervals.size();
    for (; s < m_spans.size() && m_spans[s].band == b; ++s) {
      // Spans are sorted by x0, so only the last interval can overlap the next span or lie close
      // to it.
      if (m_intervals.size() > bandFirst && m_spans[s].x0 <= m_intervals.back().x1 + gap)
        m_intervals.back().x1 = std::max(m_intervals.back().x1, m_spans[s].x1);
      else
        m_intervals.push_back({b, m_spans[s].x0, m_spans[s].x1});
    }
  }
  m_bandFirst[static_cast<size_t>(bands)] = static_cast<int>(m_intervals.size());

  // Neighbouring bands with as many intervals of similar extent are drawn
  // through one rectangle per interval, as long as those stay disjoint.
  int groupY0 = 0;
  int groupY1 = 0;
  double groupArea = 0.0;
  m_group.clear();
  auto flush = [&] {
    for (const Span& g : m_group) {
      // Each rectangle draws the plane's whole range again; the scissor limits which pixels are
      // touched.
      glScissor(g.x0, groupY0, g.x1 - g.x0, groupY1 - groupY0);
      DrawVertexRange(first, count);
    }
    m_group.clear();
  };
  for (int b = 0; b < bands; ++b) {
    const Span* band = m_intervals.data() + m_bandFirst[static_cast<size_t>(b)];
    const size_t n = static_cast<size_t>(m_bandFirst[static_cast<size_t>(b) + 1] - m_bandFirst[static_cast<size_t>(b)]);
    const int y0 = iy0 + b * kBandRows;
    const int y1 = std::min(y0 + kBandRows, iy1);
    double area = 0.0;
    for (size_t i = 0; i < n; ++i) area += static_cast<double>(band[i].x1 - band[i].x0) * (y1 - y0);
    // A band joins the current group only if it directly follows it and has as many intervals;
    // intervals are paired by position.
    if (n > 0 && n == m_group.size() && groupY1 == y0) {
      double merged = 0.0;
      bool disjoint = true;
      for (size_t i = 0; i < n; ++i) {
        const int x0 = std::min(m_group[i].x0, band[i].x0);
        const int x1 = std::max(m_group[i].x1, band[i].x1);
        // The merged rectangles must not overlap: blending is on, so a pixel inside two rectangles
        // would receive the plane twice.
        if (i + 1 < n && x1 > std::min(m_group[i + 1].x0, band[i + 1].x0)) disjoint = false;
        merged += static_cast<double>(x1 - x0) * (y1 - groupY0);
      }
      // Example: a group over rows 0 .. 16 with interval 100 .. 200 (area 1600) and a band over
      // rows 16 .. 32 with interval 110 .. 210 (area 1600) merge into 100 .. 210 over 32 rows,
      // 3520 pixels. The extra 320 pixels are within kMergeSlack, so one rectangle replaces two.
      if (disjoint && merged - groupArea - area <= kMergeSlack) {
        for (size_t i = 0; i < n; ++i) {
          m_group[i].x0 = std::min(m_group[i].x0, band[i].x0);
          m_group[i].x1 = std::max(m_group[i].x1, band[i].x1);
        }
        groupY1 = y1;
        groupArea = merged;
        continue;
      }
    }
    flush();
    // A band without intervals starts an empty group, which draws nothing.
    m_group.assign(band, band + n);
    groupY0 = y0;
    groupY1 = y1;
    groupArea = area;
  }
  // The last group is drawn after the loop.
  flush();
}

void VolumeSlicer::DrawPlane(int j, int state) {
  const int first = m_planeStart[static_cast<size_t>(j)];
  const int count = m_planeStart[static_cast<size_t>(j) + 1] - first;
  if (count <= 0) return;
  // The occupancy follows the bound gray unit: the fibula unit selects the fibula volume, any
  // other the mandible's, so BeginRow must set the row's units before this call.
  const VolumeOccupancy& occupancy =
      OccupancyOf(GetUniform1i("gray") == UNIT_FIBULA_GRAY ? VOLUME_FIBULA : VOLUME_MANDIBLE);
  const float* lo = occupancy.Lo();
  const float* hi = occupancy.Hi();
  // Without the bricks known the whole box stands for them.
  VolumeOccupancy::Box whole_box;
  std::copy(lo, lo + 3, whole_box.lo);
  std::copy(hi, hi + 3, whole_box.hi);
  const VolumeOccupancy::Box* boxes = occupancy.Boxes().empty() ? &whole_box : occupancy.Boxes().data();
  const size_t boxCount = occupancy.Boxes().empty() ? 1 : occupancy.Boxes().size();
  // The lower-border band is drawn in empty space too: the slab around its
  // plane is kept as well, widened for the rounding of the positions.
  const bool band = MainRow(state) && GetUniform1i("is_ajust_man_surf") != 0;
  const Vector3f bandNorm = GetUniform3f("man_plane_norm");
  const float bandAt = bandNorm.Dot(GetUniform3f("man_plane_pt"));
  const float bandHalf = 2.0f / 1024.0f;
  const float none[3] = {0.0f, 0.0f, 0.0f};
  // Keeps the part of poly (n points) inside box lo .. hi; the new count.
  auto clipToBox = [&none](ClipPoint* poly, int n, const float* boxLo, const float* boxHi) {
    // Box sides at 1e30 or beyond in size stand for unbounded sides (outer bricks, or no occupancy
    // known yet) and are not clipped against.
    for (int a = 0; a < 3 && n > 0; ++a) {
      float axis[3] = {0.0f, 0.0f, 0.0f};
      axis[a] = 1.0f;
      if (boxLo[a] > -1e29f) n = ClipAgainst(poly, n, none, axis, -boxLo[a]);
      axis[a] = -1.0f;
      if (n > 0 && boxHi[a] < 1e29f) n = ClipAgainst(poly, n, none, axis, boxHi[a]);
    }
    return n;
  };

  // The shader takes the band around eye-space positions: with a
  // modelview other than the identity the rows are drawn whole.
  bool whole = !g_skipEmptySpace || (band && (!m_modelviewIdentity || !std::isfinite(bandAt)));
  // rect gathers the window extent of everything kept; it stays inverted when nothing is kept.
  double rect[4] = {1e300, 1e300, -1e300, -1e300}; // x0, y0, x1, y1
  m_window.clear();
  m_windowStart.clear();
  const SliceList& list = m_pSliceLists[static_cast<size_t>(j)];
  for (int q = 0; q < list.m_nPolygons && !whole; ++q) {
    ClipPoint poly[12];
    // Each polygon is clipped as a copy in outline order. The drawn triangles stay unchanged; the
    // clipped copies only decide the scissor rectangles.
    int n = Outline(list.m_pPolygons[static_cast<size_t>(q)], poly);
    if (band) {
      ClipPoint slab[12];
      std::copy(poly, poly + n, slab);
      const float up[3] = {bandNorm.x, bandNorm.y, bandNorm.z};
      const float down[3] = {-bandNorm.x, -bandNorm.y, -bandNorm.z};
      // The two clips keep the points whose man_plane_norm . pos lies within bandHalf of bandAt;
      // the slab's window area is kept even where the volume is empty.
      int m = ClipAgainst(slab, n, up, none, bandHalf - bandAt);
      if (m > 0) m = ClipAgainst(slab, m, down, none, bandHalf + bandAt);
      if (!AddToWindow(slab, m, rect)) whole = true;
    }
    // Clipping to the overall box first also empties every polygon when Lo() exceeds Hi() on any
    // axis.
    n = clipToBox(poly, n, lo, hi);
    if (n <= 0) continue;
    float texLo[3] = {poly[0].tex[0], poly[0].tex[1], poly[0].tex[2]};
    float texHi[3] = {poly[0].tex[0], poly[0].tex[1], poly[0].tex[2]};
    for (int i = 1; i < n; ++i)
      for (int a = 0; a < 3; ++a) {
        texLo[a] = std::min(texLo[a], poly[i].tex[a]);
        texHi[a] = std::max(texHi[a], poly[i].tex[a]);
      }
    // Each overlapping block box adds its own clipped piece, so the rectangles follow the occupied
    // blocks rather than their common bounding box.
    for (size_t b = 0; b < boxCount && !whole; ++b) {
      const VolumeOccupancy::Box& box = boxes[b];
      // A box that misses the polygon's texture bounds on any axis is skipped.
      if (box.hi[0] < texLo[0] || box.lo[0] > texHi[0] || box.hi[1] < texLo[1] || box.lo[1] > texHi[1] ||
          box.hi[2] < texLo[2] || box.lo[2] > texHi[2])
        continue;
      // Sides the polygon lies wholly within would give it back unchanged.
      float clipLo[3];
      float clipHi[3];
      for (int a = 0; a < 3; ++a) {
        clipLo[a] = box.lo[a] > texLo[a] ? box.lo[a] : -1e30f;
        clipHi[a] = box.hi[a] < texHi[a] ? box.hi[a] : 1e30f;
      }
      ClipPoint part[12];
      std::copy(poly, poly + n, part);
      const int m = clipToBox(part, n, clipLo, clipHi);
      if (!AddToWindow(part, m, rect)) whole = true;
    }
  }
  if (whole) {
    // The scissor test is still on, so the scissor is widened to the whole viewport.
    glScissor(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    DrawVertexRange(first, count);
    return;
  }
  // Set before the empty-rect return as well: a plane drawn as nothing has also been skipped.
  m_skipped = true;
  // Nothing lies within the occupied boxes or the band, so the plane is not drawn at all.
  if (rect[2] < rect[0]) return;
  // LowEdge and HighEdge widen the rectangle by two pixels on each side to cover rounding.
  DrawInBands(first, count, LowEdge(rect[0]), LowEdge(rect[1]), HighEdge(rect[2]), HighEdge(rect[3]));
}

// From now on, Draw and DrawMulti only lay down the depths at pixel (x, y), without colour.
void VolumeSlicer::LimitToPixel(int x, int y) {
  m_bPixelLimit = true;
  m_limitPixel[0] = x;
  m_limitPixel[1] = y;
}

void VolumeSlicer::Draw() {
  // The vertex array is rebuilt from the slice lists on every draw.
  BuildVertexArray();
  if (m_bPixelLimit) {
    // An m_drawnK of 0 tells DrawDepthAt to draw all planes with one program under the current
    // state.
    m_drawnK = 0;
    m_skipped = false;
    DrawDepthAt(m_limitPixel[0], m_limitPixel[1]);
    return;
  }
  BeginSlices(m_vertices);
  // Single-model drawing keeps the caller's state and textures for every plane.
  const int state = GetUniform1i("state");
  UseSliceProgram(state);
  BeginSkipping();
  for (int j = 0; j < m_nSlices; ++j) DrawPlane(j, state);
  EndSkipping();
  m_drawnK = 0;
  EndSlices();
}

// Sets the uniforms for plane j's row among K interleaved models and returns the state now in
// effect. Row 0 (model 0 of SliceMulti) gets state K + 2 and the mandible units; rows 1, 2 and 3
// get MAIN_PLAN1, MAIN_PLAN2 and MAIN_PLAN3 with the fibula units.
int VolumeSlicer::BeginRow(int j, int K) {
  const int row = j % K;
  if (row == 0) {
    SetUniform1i("state", K + 2);
    SetUniform1i("gray", UNIT_MANDIBLE_GRAY);
    SetUniform1i("lut", UNIT_MANDIBLE_LUT);
    SetUniform1i("grad_all", UNIT_MANDIBLE_GRAD);
  } else {
    SetUniform1i("state", row == 1 ? MAIN_PLAN1 : (row == 2 ? MAIN_PLAN2 : MAIN_PLAN3));
    SetUniform1i("gray", UNIT_FIBULA_GRAY);
    SetUniform1i("lut", UNIT_FIBULA_LUT);
    SetUniform1i("grad_all", UNIT_FIBULA_GRAD);
  }
  // The stored value is read back, so the state returned is the one UseSliceProgram chooses a
  // variant for.
  return GetUniform1i("state");
}

void VolumeSlicer::DrawMulti(int K) {
  BuildVertexArray();
  if (m_bPixelLimit) {
    SetUniform1i("fib_mask", UNIT_FIBULA_MASK);
    SetUniform1i("fib_error", UNIT_FIBULA_ERROR);
    SetUniform1i("lut_error", UNIT_ERROR_LUT);
    // m_drawnK records the row layout so that a later DrawDepthAt redraws with the same rows.
    m_drawnK = K;
    m_skipped = false;
    if (K > 0) DrawDepthAt(m_limitPixel[0], m_limitPixel[1]);
    // Depth testing is left on for whatever the caller draws next, in either branch.
    glEnable(GL_DEPTH_TEST);
    return;
  }
  BeginSlices(m_vertices);
  SetUniform1i("fib_mask", UNIT_FIBULA_MASK);
  SetUniform1i("fib_error", UNIT_FIBULA_ERROR);
  SetUniform1i("lut_error", UNIT_ERROR_LUT);
  BeginSkipping();
  for (int j = 0; K > 0 && j < m_nSlices; ++j) {
    const int state = BeginRow(j, K);
    // Planes without vertices skip the program switch and the drawing; BeginRow still sets their
    // uniforms.
    if (m_planeStart[static_cast<size_t>(j) + 1] > m_planeStart[static_cast<size_t>(j)]) {
      UseSliceProgram(state);
      DrawPlane(j, state);
    }
  }
  EndSkipping();
  m_drawnK = K;
  EndSlices();
  glEnable(GL_DEPTH_TEST);
}

void VolumeSlicer::RestoreDepthAt(int x, int y) {
  // Needed only when the last draw left pixels out through scissoring.
  if (!m_skipped) return;
  DrawDepthAt(x, y);
}

void VolumeSlicer::DrawDepthAt(int x, int y) {
  // Requires BuildVertexArray to have run for the current slicing, as Draw and DrawMulti do.
  if (m_planeStart.size() != static_cast<size_t>(m_nSlices) + 1) return;
  // The same triangles with the same programs give the same depths; only
  // the pixel under the mouse, and no colour.
  BeginSlices(m_vertices);
  // Colour writes are masked, so only depth changes.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, 1, 1);
  // With m_drawnK 0, all planes draw in one call under the current state; otherwise each row gets
  // its uniforms and program again, as in DrawMulti.
  if (m_drawnK == 0) {
    UseSliceProgram(GetUniform1i("state"));
    DrawVertexRange(0, m_planeStart[static_cast<size_t>(m_nSlices)]);
  } else {
    for (int j = 0; j < m_nSlices; ++j) {
      const int state = BeginRow(j, m_drawnK);
      UseSliceProgram(state);
      DrawVertexRange(m_planeStart[static_cast<size_t>(j)],
                      m_planeStart[static_cast<size_t>(j) + 1] - m_planeStart[static_cast<size_t>(j)]);
    }
  }
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // EndSlices leaves the whole program current; the uniforms stay as the last row set them.
  EndSlices();
}
