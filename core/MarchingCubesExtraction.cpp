#include "core/MarchingCubesExtraction.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "core/LargeBlocks.h"
#include "core/MarchingCubesGrid.h"
#include "core/MarchingCubesTables.h"
#include "core/Parallel.h"

namespace {

// One grid axis: the position and field sample of every grid index
// g = i + 1 (g = 0 .. cells). When the grid indices that lie inside the field
// read consecutive samples (one cell per voxel), rows are copied straight.
struct Axis {
  int64_t cells = 0;
  std::vector<float> pos;
  std::vector<int64_t> sample;
  bool contiguous = false;
  int64_t runBegin = 0; // grid indices [runBegin, runEnd) read samples
  int64_t runEnd = 0;   // sample[runBegin] + (g - runBegin)
};

Axis MakeAxis(float r, int n) {
  Axis a;
  a.cells = mc::CellCount(r);
  a.pos.resize(static_cast<size_t>(a.cells + 1));
  a.sample.resize(static_cast<size_t>(a.cells + 1));
  int64_t first = -1, last = -1;
  for (int64_t g = 0; g <= a.cells; ++g) {
    a.pos[static_cast<size_t>(g)] = mc::GridPosition(g - 1, r);
    const int64_t s = mc::SampleIndex(g - 1, n, r);
    a.sample[static_cast<size_t>(g)] = s;
    if (s >= 0) {
      if (first < 0) first = g;
      last = g;
    }
  }
  a.contiguous = true;
  if (first >= 0)
    for (int64_t g = first; g <= last; ++g)
      if (a.sample[static_cast<size_t>(g)] != a.sample[static_cast<size_t>(first)] + (g - first)) a.contiguous = false;
  a.runBegin = first < 0 ? 0 : first;
  a.runEnd = first < 0 ? 0 : last + 1;
  return a;
}

// The cut edges of a cube index, each once, in the order in which its
// triangles first use them: the order of the cell-by-cell weld calls.
struct EdgeOrder {
  int count = 0;
  int edges[12] = {};
};

const std::array<EdgeOrder, 256>& EdgeOrders() {
  static const std::array<EdgeOrder, 256> orders = [] {
    std::array<EdgeOrder, 256> o{};
    for (int cube = 0; cube < 256; ++cube) {
      int seen = 0;
      for (int t = 0; MC_TRI_TABLE[cube][t] != -1; ++t) {
        const int e = MC_TRI_TABLE[cube][t];
        if (seen & (1 << e)) continue;
        seen |= 1 << e;
        o[static_cast<size_t>(cube)].edges[o[static_cast<size_t>(cube)].count++] = e;
      }
    }
    return o;
  }();
  return orders;
}

struct Query {
  Vector3f q; // scaled edge point
  int32_t kx; // weld bucket
  int32_t ky;
};

// A slab of consecutive cell layers, classified, interpolated and welded by
// one thread at a time.
struct Chunk {
  int64_t layer0 = 0;
  int64_t layer1 = 0;
  std::vector<Query> queries;     // distinct edge points in first-use order
  std::vector<size_t> layerStart; // query index where each layer begins, plus the end
  std::vector<int32_t> refs;      // three per table triangle: query, or external (< 0)
  // Active cells of the last layer (ascending) and the queries of their
  // edges 4..7 (-1 when not cut), for the next slab's bottom edges.
  std::vector<size_t> topCells;
  std::vector<std::array<int32_t, 4>> topQueries;
  // Weld result per query: the vertex (global index once resolved), or for a
  // point that welds to a vertex of the previous slab, -(1 + that slab's
  // query that created the vertex).
  std::vector<int32_t> vertexOf;
  std::vector<Vector3f> created; // positions of the vertices this slab creates
  std::vector<size_t> foreign;   // queries welded to a vertex of the previous slab
  int64_t firstVertex = 0;
  int64_t keptTriangles = 0;
  int64_t firstTriangle = 0;

  // Empties the slab for layers [l0, l1), keeping the lists' capacity.
  void Reset(int64_t l0, int64_t l1) {
    layer0 = l0;
    layer1 = l1;
    queries.clear();
    layerStart.clear();
    refs.clear();
    topCells.clear();
    topQueries.clear();
    vertexOf.clear();
    created.clear();
    foreign.clear();
    firstVertex = keptTriangles = firstTriangle = 0;
  }
};

// Below-the-level flags of one grid plane and the face codes of its cells
// (bit 0..3: corners (i,j), (i+1,j), (i+1,j+1), (i,j+1) below the level).
struct Plane {
  std::vector<uint8_t> below;
  std::vector<uint8_t> face;
};

// Bucket heads and tails of the vertices created in one cell layer, keyed by
// the weld bucket; open addressing, emptied by a stamp.
class LayerBuckets {
public:
  struct Slot {
    uint64_t key = 0;
    int32_t head = -1;
    int32_t tail = -1;
    uint32_t stamp = 0;
  };

  void Reset(size_t entries) {
    size_t cap = 16;
    while (cap < entries * 2) cap *= 2;
    if (cap > m_slots.size()) {
      m_slots.assign(cap, Slot{});
      m_stamp = 0;
    }
    m_mask = m_slots.size() - 1;
    m_shift = 64;
    for (size_t c = m_slots.size(); c > 1; c >>= 1) --m_shift;
    if (++m_stamp == 0) {
      for (Slot& s : m_slots) s.stamp = 0;
      m_stamp = 1;
    }
  }

  Slot* Find(uint64_t key) {
    for (size_t i = Hash(key);; i = (i + 1) & m_mask) {
      Slot& s = m_slots[i];
      if (s.stamp != m_stamp) return nullptr;
      if (s.key == key) return &s;
    }
  }

  Slot& FindOrInsert(uint64_t key) {
    for (size_t i = Hash(key);; i = (i + 1) & m_mask) {
      Slot& s = m_slots[i];
      if (s.stamp != m_stamp) {
        s.key = key;
        s.head = s.tail = -1;
        s.stamp = m_stamp;
        return s;
      }
      if (s.key == key) return s;
    }
  }

private:
  // Fibonacci hashing: the top bits of the product depend on every key bit.
  size_t Hash(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift); }

  std::vector<Slot> m_slots;
  size_t m_mask = 0;
  int m_shift = 64;
  uint32_t m_stamp = 0;
};

// Welds points in order against the vertices of the current and the previous
// cell layer, each layer's vertices chained per bucket in creation order.
class LayerWelder {
public:
  // Starts a new weld; the tables and lists keep their memory.
  void Start(float tol, size_t layerCapacity) {
    m_tol = tol;
    m_capacity = layerCapacity;
    m_prev.Reset(m_capacity);
    m_cur.Reset(m_capacity);
    m_pos.clear();
    m_next.clear();
  }

  void NextLayer() {
    std::swap(m_prev, m_cur);
    m_cur.Reset(m_capacity);
  }

  // The vertex the point welds to, created when none matches.
  int32_t Weld(const Query& qr) {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(qr.kx)) << 32) | static_cast<uint32_t>(qr.ky);
    if (const LayerBuckets::Slot* s = m_prev.Find(key))
      for (int32_t u = s->head; u >= 0; u = m_next[static_cast<size_t>(u)])
        if (mc::WeldMatches(m_pos[static_cast<size_t>(u)], qr.q, m_tol)) return u;
    LayerBuckets::Slot& s = m_cur.FindOrInsert(key);
    for (int32_t u = s.head; u >= 0; u = m_next[static_cast<size_t>(u)])
      if (mc::WeldMatches(m_pos[static_cast<size_t>(u)], qr.q, m_tol)) return u;
    if (m_pos.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw std::length_error("marching cubes: too many vertices");
    const int32_t v = static_cast<int32_t>(m_pos.size());
    m_pos.push_back(qr.q);
    m_next.push_back(-1);
    if (s.tail < 0)
      s.head = v;
    else
      m_next[static_cast<size_t>(s.tail)] = v;
    s.tail = v;
    return v;
  }

  std::vector<Vector3f>& Positions() { return m_pos; }

private:
  float m_tol = 0.0f;
  size_t m_capacity = 0;
  LayerBuckets m_prev, m_cur;
  std::vector<Vector3f> m_pos;
  std::vector<int32_t> m_next;
};

// Work memory of one thread: the planes and edge tables of the slab it
// classifies, its weld tables.
struct WorkerScratch {
  Plane bottom, upper;
  std::vector<int32_t> top;
  std::vector<size_t> active;
  std::vector<std::array<int32_t, 3>> rowPrev, rowCur;
  LayerWelder welder;
  std::vector<size_t> replayCreator;
};

// The slabs and thread work memory of the last extraction, kept for the next
// one: fresh memory costs a page fault per 4 KiB page on first touch, more
// than the extraction's own work on a small surface. An extraction that
// finds the pool taken (another thread extracting) works with memory of its
// own.
struct WorkPool {
  std::mutex lock;
  std::vector<Chunk> chunks;
  std::vector<WorkerScratch> scratch;
};

WorkPool& Pool() {
  static WorkPool pool;
  return pool;
}

class Extractor {
public:
  explicit Extractor(const MarchingCubesInput& in)
      : m_in(in), m_x(MakeAxis(in.resolution[0], in.nx)), m_y(MakeAxis(in.resolution[1], in.ny)),
        m_z(MakeAxis(in.resolution[2], in.nz)) {
    m_gx = m_x.cells + 1;
    m_gy = m_y.cells + 1;
    if (m_x.cells * m_y.cells * 4 >= std::numeric_limits<int32_t>::max())
      throw std::length_error("marching cubes: grid plane too large");
    // For 16-bit values, v < level exactly when v < ceil(level).
    const float iso = in.isoLevel;
    if (std::isnan(iso))
      m_threshold = std::numeric_limits<int32_t>::min();
    else
      m_threshold = static_cast<int32_t>(std::fmax(-32769.0f, std::fmin(32769.0f, std::ceil(iso))));
    m_outsideBelow = 0.0f < iso ? 1 : 0;
  }

  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;
  // Hands the work memory back to the pool unless another extraction
  // already has.
  ~Extractor() {
    WorkPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.lock);
    if (pool.chunks.empty() && pool.scratch.empty()) {
      pool.chunks.swap(m_chunks);
      pool.scratch.swap(m_scratch);
    }
  }

  void Run(std::vector<MeshVertex>& vertices, std::vector<MeshTriangle>& triangles);

private:
  float Value(int64_t gi, int64_t gj, int64_t gk) const {
    const int64_t sx = m_x.sample[static_cast<size_t>(gi)], sy = m_y.sample[static_cast<size_t>(gj)],
                  sz = m_z.sample[static_cast<size_t>(gk)];
    if (sx < 0 || sy < 0 || sz < 0) return 0.0f;
    return static_cast<float>(m_in.field[(sz * m_in.ny + sy) * m_in.nx + sx]);
  }
  void FillPlane(int64_t gk, Plane& p) const;
  void ProcessChunk(Chunk& c, WorkerScratch& w) const;
  void WeldChunk(size_t k, WorkerScratch& w);
  int32_t ResolveRef(size_t chunk, int32_t ref) const;

  const MarchingCubesInput& m_in;
  Axis m_x, m_y, m_z;
  int64_t m_gx = 0;
  int64_t m_gy = 0;
  int32_t m_threshold = 0;
  uint8_t m_outsideBelow = 0;
  std::vector<Chunk> m_chunks;
  std::vector<WorkerScratch> m_scratch;
};

void Extractor::FillPlane(int64_t gk, Plane& p) const {
  p.below.resize(static_cast<size_t>(m_gx * m_gy));
  p.face.resize(static_cast<size_t>(m_x.cells * m_y.cells));
  const int64_t sz = m_z.sample[static_cast<size_t>(gk)];
  const int32_t thr = m_threshold;
  for (int64_t gj = 0; gj < m_gy; ++gj) {
    uint8_t* b = &p.below[static_cast<size_t>(gj * m_gx)];
    const int64_t sy = m_y.sample[static_cast<size_t>(gj)];
    if (sz < 0 || sy < 0) {
      std::memset(b, m_outsideBelow, static_cast<size_t>(m_gx));
      continue;
    }
    const int16_t* row = m_in.field + (sz * m_in.ny + sy) * m_in.nx;
    if (m_x.contiguous) {
      std::memset(b, m_outsideBelow, static_cast<size_t>(m_gx));
      const int16_t* src = row + m_x.sample[static_cast<size_t>(m_x.runBegin)];
      uint8_t* dst = b + m_x.runBegin;
      const int64_t n = m_x.runEnd - m_x.runBegin;
      for (int64_t g = 0; g < n; ++g) dst[g] = src[g] < thr ? 1 : 0;
    } else {
      for (int64_t g = 0; g < m_gx; ++g) {
        const int64_t sx = m_x.sample[static_cast<size_t>(g)];
        b[g] = sx >= 0 ? (row[sx] < thr ? 1 : 0) : m_outsideBelow;
      }
    }
  }
  for (int64_t cj = 0; cj < m_y.cells; ++cj) {
    const uint8_t* b0 = &p.below[static_cast<size_t>(cj * m_gx)];
    const uint8_t* b1 = b0 + m_gx;
    uint8_t* f = &p.face[static_cast<size_t>(cj * m_x.cells)];
    for (int64_t ci = 0; ci < m_x.cells; ++ci)
      f[ci] = static_cast<uint8_t>(b0[ci] | (b0[ci + 1] << 1) | (b1[ci + 1] << 2) | (b1[ci] << 3));
  }
}

// Which cell first evaluates each cut edge (cells in z, y, x order; a grid
// edge evaluated in both directions counts once per direction):
// - edges 4..7 (top face) and 10 are first used by the cell itself; the
//   bottom edges 0..3 were edges 4..7 of the cell below, except in the first
//   layer;
// - the vertical edges 8, 9, 11 were edge 10 of a neighbour in the same layer
//   (8: the cell at -x-y, else 11 of the cell at -y, else 9 of the cell at
//   -x), except at the low x/y borders.
void Extractor::ProcessChunk(Chunk& c, WorkerScratch& w) const {
  const int64_t cx = m_x.cells, cy = m_y.cells;
  const auto& orders = EdgeOrders();
  const size_t cellsPerPlane = static_cast<size_t>(cx * cy);
  Plane& bottom = w.bottom;
  Plane& upper = w.upper;
  FillPlane(c.layer0, bottom);
  // Queries of edges 4..7 per cell. A cell reads its bottom edges (the
  // previous layer's entries) before it writes its top edges; a cell with a
  // cut bottom edge had that edge cut as a top edge in the layer below, so
  // it never reads an entry older than the previous layer.
  std::vector<int32_t>& top = w.top;
  top.assign(cellsPerPlane * 4, -1);
  std::vector<size_t>& active = w.active;
  std::vector<std::array<int32_t, 3>>& rowPrev = w.rowPrev;
  std::vector<std::array<int32_t, 3>>& rowCur = w.rowCur;
  rowPrev.resize(static_cast<size_t>(cx));
  rowCur.resize(static_cast<size_t>(cx));
  const float iso = m_in.isoLevel;
  const Vector3f scale = m_in.scale;
  constexpr uint64_t kAllFull = 0x0F0F0F0F0F0F0F0Full;

  auto fail = [] { throw std::logic_error("marching cubes: inconsistent edge reference"); };

  for (int64_t layer = c.layer0; layer < c.layer1; ++layer) {
    FillPlane(layer + 1, upper);
    active.clear();
    const size_t layerStart = c.queries.size();
    const size_t prevLayerStart = c.layerStart.empty() ? 0 : c.layerStart.back();
    c.layerStart.push_back(layerStart);
    const bool externalBelow = layer == c.layer0 && layer > 0;
    for (int64_t cj = 0; cj < cy; ++cj) {
      std::swap(rowPrev, rowCur);
      const uint8_t* fb = &bottom.face[static_cast<size_t>(cj * cx)];
      const uint8_t* ft = &upper.face[static_cast<size_t>(cj * cx)];
      for (int64_t ci = 0; ci < cx; ++ci) {
        if ((ci & 7) == 0 && ci + 8 <= cx) {
          // Skip eight cells at once when all lie on one side of the level.
          uint64_t wb, wt;
          std::memcpy(&wb, fb + ci, 8);
          std::memcpy(&wt, ft + ci, 8);
          if ((wb | wt) == 0 || (wb & wt) == kAllFull) {
            ci += 7;
            continue;
          }
        }
        const int cube = fb[ci] | (ft[ci] << 4);
        if (cube == 0 || cube == 255) continue;
        const size_t cell = static_cast<size_t>(cj * cx + ci);
        int32_t ref[12];
        const EdgeOrder& order = orders[static_cast<size_t>(cube)];
        for (int k = 0; k < order.count; ++k) {
          const int e = order.edges[k];
          bool emit;
          if (e >= 4 && e <= 7)
            emit = true;
          else if (e < 4)
            emit = layer == 0;
          else if (e == 10)
            emit = true;
          else if (e == 9)
            emit = cj == 0;
          else if (e == 11)
            emit = ci == 0;
          else
            emit = ci == 0 && cj == 0;
          if (emit) {
            const int a = MC_EDGE_CORNERS[e][0], b = MC_EDGE_CORNERS[e][1];
            const int64_t ai = ci + MC_CORNER_OFFSET[a][0], aj = cj + MC_CORNER_OFFSET[a][1],
                          ak = layer + MC_CORNER_OFFSET[a][2];
            const int64_t bi = ci + MC_CORNER_OFFSET[b][0], bj = cj + MC_CORNER_OFFSET[b][1],
                          bk = layer + MC_CORNER_OFFSET[b][2];
            const Vector3f posA(m_x.pos[static_cast<size_t>(ai)], m_y.pos[static_cast<size_t>(aj)],
                                m_z.pos[static_cast<size_t>(ak)]);
            const Vector3f posB(m_x.pos[static_cast<size_t>(bi)], m_y.pos[static_cast<size_t>(bj)],
                                m_z.pos[static_cast<size_t>(bk)]);
            const Vector3f q = mc::InterpolateEdge(posA, posB, Value(ai, aj, ak), Value(bi, bj, bk), iso).Scaled(scale);
            if (c.queries.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
              throw std::length_error("marching cubes: too many edge points");
            ref[e] = static_cast<int32_t>(c.queries.size());
            c.queries.push_back(Query{q, mc::WeldKey(q.x), mc::WeldKey(q.y)});
            continue;
          }
          int32_t r;
          if (e < 4) {
            if (externalBelow) {
              ref[e] = -static_cast<int32_t>(1 + cell * 4 + static_cast<size_t>(e));
              continue;
            }
            r = top[cell * 4 + static_cast<size_t>(e)];
            if (r < 0 || static_cast<size_t>(r) < prevLayerStart || static_cast<size_t>(r) >= layerStart) fail();
          } else {
            if (e == 8)
              r = (ci > 0 && cj > 0) ? rowPrev[static_cast<size_t>(ci - 1)][1]
                  : cj > 0           ? rowPrev[static_cast<size_t>(ci)][2]
                                     : rowCur[static_cast<size_t>(ci - 1)][0];
            else if (e == 9)
              r = rowPrev[static_cast<size_t>(ci)][1];
            else // e == 11
              r = rowCur[static_cast<size_t>(ci - 1)][1];
            if (r < 0 || static_cast<size_t>(r) < layerStart || static_cast<size_t>(r) >= c.queries.size()) fail();
          }
          ref[e] = r;
        }
        const int* row = MC_TRI_TABLE[cube];
        for (int t = 0; row[t] != -1; ++t) c.refs.push_back(ref[row[t]]);
        const int mask = MC_EDGE_TABLE[cube];
        for (int e = 4; e < 8; ++e) top[cell * 4 + static_cast<size_t>(e - 4)] = (mask >> e) & 1 ? ref[e] : -1;
        active.push_back(cell);
        std::array<int32_t, 3>& side = rowCur[static_cast<size_t>(ci)];
        side[0] = (mask >> 9) & 1 ? ref[9] : -1;
        side[1] = (mask >> 10) & 1 ? ref[10] : -1;
        side[2] = (mask >> 11) & 1 ? ref[11] : -1;
      }
      // Cells of this row that were not active keep entries of an older
      // row; no later cell refers to them (an inactive cell has no cut edge).
    }
    std::swap(bottom, upper);
  }
  c.layerStart.push_back(c.queries.size());
  c.topCells = active;
  c.topQueries.resize(active.size());
  for (size_t a = 0; a < active.size(); ++a)
    for (size_t e = 0; e < 4; ++e) c.topQueries[a][e] = top[active[a] * 4 + e];
}

// Welds one slab. Its first layer may weld to vertices of the previous slab's
// last layer: those are rebuilt here by welding that layer again on its own.
// Without the layer below it, that replay may keep apart points near its
// bottom plane that the real weld joins; but only points near its top plane
// can meet this slab's points, and their decisions do not depend on anything
// farther than the tolerance, so they come out as in the real weld.
void Extractor::WeldChunk(size_t k, WorkerScratch& w) {
  Chunk& c = m_chunks[k];
  size_t largestLayer = 0;
  for (size_t l = 0; l + 1 < c.layerStart.size(); ++l)
    largestLayer = std::max(largestLayer, c.layerStart[l + 1] - c.layerStart[l]);
  if (k > 0) {
    const Chunk& below = m_chunks[k - 1];
    largestLayer = std::max(largestLayer, below.queries.size() - below.layerStart[below.layerStart.size() - 2]);
  }
  LayerWelder& welder = w.welder;
  welder.Start(mc::WeldTolerance(m_in.resolution[0]), largestLayer);
  std::vector<size_t>& replayCreator = w.replayCreator; // query of the previous slab that created each replayed vertex
  replayCreator.clear();
  if (k > 0) {
    const Chunk& below = m_chunks[k - 1];
    for (size_t qi = below.layerStart[below.layerStart.size() - 2]; qi < below.queries.size(); ++qi)
      if (static_cast<size_t>(welder.Weld(below.queries[qi])) == replayCreator.size()) replayCreator.push_back(qi);
  }
  const int32_t replayed = static_cast<int32_t>(replayCreator.size());
  c.vertexOf.resize(c.queries.size());
  for (size_t l = 0; l + 1 < c.layerStart.size(); ++l) {
    welder.NextLayer();
    for (size_t qi = c.layerStart[l]; qi < c.layerStart[l + 1]; ++qi) {
      const int32_t v = welder.Weld(c.queries[qi]);
      if (v < replayed) {
        c.vertexOf[qi] = -static_cast<int32_t>(1 + replayCreator[static_cast<size_t>(v)]);
        c.foreign.push_back(qi);
      } else {
        c.vertexOf[qi] = v - replayed;
      }
    }
  }
  std::vector<Vector3f>& pos = welder.Positions();
  c.created.assign(pos.begin() + replayed, pos.end());
}

int32_t Extractor::ResolveRef(size_t chunk, int32_t ref) const {
  const Chunk& c = m_chunks[chunk];
  if (ref >= 0) return c.vertexOf[static_cast<size_t>(ref)];
  const Chunk& below = m_chunks[chunk - 1];
  const size_t idx = static_cast<size_t>(-(static_cast<int64_t>(ref) + 1));
  const auto it = std::lower_bound(below.topCells.begin(), below.topCells.end(), idx / 4);
  if (it == below.topCells.end() || *it != idx / 4)
    throw std::logic_error("marching cubes: inconsistent edge reference");
  const int32_t q = below.topQueries[static_cast<size_t>(it - below.topCells.begin())][idx % 4];
  if (q < 0 || static_cast<size_t>(q) < below.layerStart[below.layerStart.size() - 2])
    throw std::logic_error("marching cubes: inconsistent edge reference");
  return below.vertexOf[static_cast<size_t>(q)];
}

void Extractor::Run(std::vector<MeshVertex>& vertices, std::vector<MeshTriangle>& triangles) {
  const int64_t layers = m_z.cells;
  const int threads = std::max(1, ParallelThreadCount());
  const int64_t chunkCount = std::min<int64_t>(layers, static_cast<int64_t>(threads) * 4);
  {
    WorkPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.lock);
    m_chunks.swap(pool.chunks);
    m_scratch.swap(pool.scratch);
  }
  m_chunks.resize(static_cast<size_t>(chunkCount));
  for (int64_t k = 0; k < chunkCount; ++k)
    m_chunks[static_cast<size_t>(k)].Reset(layers * k / chunkCount, layers * (k + 1) / chunkCount);
  const int64_t workers = std::min<int64_t>(threads, chunkCount);
  if (m_scratch.size() < static_cast<size_t>(workers + 1)) m_scratch.resize(static_cast<size_t>(workers + 1));
  // Slabs are handed out dynamically; each is written by one thread only.
  // `extra` runs as one more job beside the slabs.
  auto forEachChunk = [&](const std::function<void(size_t, WorkerScratch&)>& body,
                          const std::function<void()>& extra = nullptr) {
    const int64_t jobs = chunkCount + (extra ? 1 : 0);
    std::atomic<int64_t> next{0};
    ParallelFor(0, std::min<int64_t>(workers + (extra ? 1 : 0), jobs), [&](int64_t worker, int64_t) {
      WorkerScratch& w = m_scratch[static_cast<size_t>(worker)];
      for (int64_t k; (k = next.fetch_add(1)) < jobs;) {
        if (extra && k == 0)
          extra();
        else
          body(static_cast<size_t>(k - (extra ? 1 : 0)), w);
      }
    });
  };

  forEachChunk([&](size_t k, WorkerScratch& w) { ProcessChunk(m_chunks[k], w); });
  size_t tableTriangles = 0;
  for (const Chunk& c : m_chunks) tableTriangles += c.refs.size() / 3;
  if (tableTriangles >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("marching cubes: too many triangles");
  // Sizing the output lists is serial work: the triangle list is sized for
  // every table triangle while the slabs are welded, the vertex list while
  // the triangles are counted; welded-away triangles are trimmed at the end.
  vertices.clear();
  ReserveForFill(triangles, tableTriangles);
  forEachChunk([&](size_t k, WorkerScratch& w) { WeldChunk(k, w); }, [&] { triangles.resize(tableTriangles); });

  // Vertex numbers: the slabs' new vertices in slab order.
  int64_t vertexCount = 0;
  for (Chunk& c : m_chunks) {
    c.firstVertex = vertexCount;
    vertexCount += static_cast<int64_t>(c.created.size());
  }
  if (vertexCount >= std::numeric_limits<int32_t>::max()) throw std::length_error("marching cubes: too many vertices");
  ReserveForFill(vertices, static_cast<size_t>(vertexCount));
  forEachChunk([&](size_t k, WorkerScratch&) {
    Chunk& c = m_chunks[k];
    for (int32_t& v : c.vertexOf)
      if (v >= 0) v += static_cast<int32_t>(c.firstVertex);
  });
  for (size_t k = 1; k < m_chunks.size(); ++k) {
    Chunk& c = m_chunks[k];
    for (size_t qi : c.foreign) {
      const size_t creator = static_cast<size_t>(-(static_cast<int64_t>(c.vertexOf[qi]) + 1));
      c.vertexOf[qi] = m_chunks[k - 1].vertexOf[creator];
    }
  }

  forEachChunk(
      [&](size_t k, WorkerScratch&) {
        Chunk& c = m_chunks[k];
        int64_t kept = 0;
        for (size_t t = 0; t < c.refs.size(); t += 3) {
          const int32_t a = ResolveRef(k, c.refs[t]), b = ResolveRef(k, c.refs[t + 1]),
                        d = ResolveRef(k, c.refs[t + 2]);
          if (a != b && b != d && a != d) ++kept;
        }
        c.keptTriangles = kept;
      },
      [&] { vertices.resize(static_cast<size_t>(vertexCount)); });
  int64_t triangleCount = 0;
  for (Chunk& c : m_chunks) {
    c.firstTriangle = triangleCount;
    triangleCount += c.keptTriangles;
  }
  triangles.resize(static_cast<size_t>(triangleCount)); // trims; nothing to destroy
  forEachChunk([&](size_t k, WorkerScratch&) {
    const Chunk& c = m_chunks[k];
    for (size_t v = 0; v < c.created.size(); ++v) vertices[static_cast<size_t>(c.firstVertex) + v].m_pos = c.created[v];
    size_t out = static_cast<size_t>(c.firstTriangle);
    for (size_t t = 0; t < c.refs.size(); t += 3) {
      const int32_t a = ResolveRef(k, c.refs[t]), b = ResolveRef(k, c.refs[t + 1]), d = ResolveRef(k, c.refs[t + 2]);
      if (a == b || b == d || a == d) continue;
      MeshTriangle& tri = triangles[out++];
      tri.m_v[0] = a;
      tri.m_v[1] = b;
      tri.m_v[2] = d;
    }
  });
}

} // namespace

bool MarchingCubesGridSupported(const MarchingCubesInput& in) {
  // The layer-by-layer weld needs every grid plane spacing to exceed the weld
  // tolerance by a wide margin, rounding of the positions included.
  const float tol = mc::WeldTolerance(in.resolution[0]);
  const float s[3] = {in.scale.x, in.scale.y, in.scale.z};
  for (int a = 0; a < 3; ++a) {
    const double scale = std::fabs(static_cast<double>(s[a]));
    const double r = in.resolution[a];
    const double spacing = scale / r;
    const double slop = 1e-5 * scale * (1.0 + 2.0 / r);
    if (!(spacing > 16.0 * tol + slop)) return false;
  }
  return true;
}

void ExtractMarchingCubes(const MarchingCubesInput& in, std::vector<MeshVertex>& vertices,
                          std::vector<MeshTriangle>& triangles) {
  Extractor(in).Run(vertices, triangles);
}
