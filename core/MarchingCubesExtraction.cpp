#include "core/MarchingCubesExtraction.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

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

static_assert(std::endian::native == std::endian::little, "cube indices are read eight to a word");

// Cube indices of eight consecutive cells from the face codes of their bottom
// and top faces (face codes fit in four bits, so the shift stays in each
// byte). Reads eight bytes of each row.
inline uint64_t CubeIndices(const uint8_t* bottom, const uint8_t* top) {
  uint64_t b, t;
  std::memcpy(&b, bottom, 8);
  std::memcpy(&t, top, 8);
  return b | (t << 4);
}

// Bit 7 of byte i set when cell i of the eight is cut by the level (cube
// index neither 0 nor 255) and i < count.
inline uint64_t CutCells(uint64_t cubes, int64_t count) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  const uint64_t notAllAbove = ((cubes & kLow7) + kLow7) | cubes;
  const uint64_t notAllBelow = ((~cubes & kLow7) + kLow7) | ~cubes;
  uint64_t cut = notAllAbove & notAllBelow & kHigh;
  if (count < 8) cut &= (uint64_t{1} << (8 * count)) - 1;
  return cut;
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
  // Three per table triangle: query, or external (< 0). The weld leaves the
  // kept triangles here, three weld numbers each.
  std::vector<int32_t> refs;
  // Active cells of the last layer (ascending) and the queries of their
  // edges 4..7 (-1 when not cut), for the next slab's bottom edges.
  std::vector<size_t> topCells;
  std::vector<std::array<int32_t, 4>> topQueries;
  // Weld numbers: below `replayed`, vertices of the previous slab's last
  // layer rebuilt here (creators holds the query of the previous slab that
  // created each); from `replayed` on, the vertices this slab creates.
  std::vector<int32_t> vertexOf; // weld number per query
  std::vector<size_t> creators;
  std::vector<Vector3f> positions; // per weld number
  int32_t replayed = 0;
  int64_t keptTriangles = 0;
  // Table triangles and distinct edge points of the processed slab: bounds
  // of its kept triangles and of the vertices it creates.
  size_t tableTriangles = 0;
  size_t edgePoints = 0;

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
    creators.clear();
    positions.clear();
    replayed = 0;
    keptTriangles = 0;
    tableTriangles = 0;
    edgePoints = 0;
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
  std::vector<int32_t> replayed; // weld number of each query of the previous slab's last layer
  std::vector<int64_t> firstVertex;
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

// Where the writes of the slabs go: storage whose first `constructed`
// elements hold an earlier surface (they are overwritten) and whose other
// elements up to `capacity` are constructed in place.
template <class T> struct ListRoom {
  T* data = nullptr;
  size_t constructed = 0;
  size_t capacity = 0;
};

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

  void Run(GrowableArray<MeshVertex>& vertices, GrowableArray<MeshTriangle>& triangles);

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
  int32_t VertexIndex(size_t chunk, int32_t weldNumber, const int64_t* firstVertex) const;
  void WriteChunk(size_t k, const ListRoom<MeshVertex>& vertices, const ListRoom<MeshTriangle>& triangles,
                  const int64_t* firstVertex, int64_t firstTriangle) const;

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
  // Eight bytes more, so that rows are read eight cells at a time.
  p.face.resize(static_cast<size_t>(m_x.cells * m_y.cells) + 8);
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
  // Bounds in locals and unaliased rows, so that the loop is vectorised.
  const int64_t cx = m_x.cells, cy = m_y.cells, gx = m_gx;
  for (int64_t cj = 0; cj < cy; ++cj) {
    const uint8_t* __restrict b0 = &p.below[static_cast<size_t>(cj * gx)];
    const uint8_t* __restrict b1 = b0 + gx;
    uint8_t* __restrict f = &p.face[static_cast<size_t>(cj * cx)];
    for (int64_t ci = 0; ci < cx; ++ci)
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
  // it never reads an entry older than the previous layer (nor one never
  // written: the list is not filled first).
  std::vector<int32_t>& top = w.top;
  top.resize(cellsPerPlane * 4);
  std::vector<size_t>& active = w.active;
  std::vector<std::array<int32_t, 3>>& rowPrev = w.rowPrev;
  std::vector<std::array<int32_t, 3>>& rowCur = w.rowCur;
  rowPrev.resize(static_cast<size_t>(cx));
  rowCur.resize(static_cast<size_t>(cx));
  const float iso = m_in.isoLevel;
  const Vector3f scale = m_in.scale;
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
      for (int64_t ci0 = 0; ci0 < cx; ci0 += 8) {
        // Eight cells at a time; only the cut ones, in order.
        const uint64_t cubes = CubeIndices(fb + ci0, ft + ci0);
        for (uint64_t cut = CutCells(cubes, cx - ci0); cut != 0; cut &= cut - 1) {
          const int b = std::countr_zero(cut) >> 3;
          const int64_t ci = ci0 + b;
          const int cube = static_cast<int>((cubes >> (8 * b)) & 0xFF);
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
              const Vector3f q =
                  mc::InterpolateEdge(posA, posB, Value(ai, aj, ak), Value(bi, bj, bk), iso).Scaled(scale);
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
      }
      // Cells of this row that were not active keep entries of an older
      // row; no later cell refers to them (an inactive cell has no cut edge).
    }
    std::swap(bottom, upper);
  }
  c.layerStart.push_back(c.queries.size());
  c.tableTriangles = c.refs.size() / 3;
  c.edgePoints = c.queries.size();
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
// farther than the tolerance, so they come out as in the real weld. The same
// holds for the bottom edges of the slab's first layer, which lie on that top
// plane: their weld numbers in the replay tell which triangles collapse.
void Extractor::WeldChunk(size_t k, WorkerScratch& w) {
  Chunk& c = m_chunks[k];
  const Chunk* below = k > 0 ? &m_chunks[k - 1] : nullptr;
  const size_t belowTop = below ? below->layerStart[below->layerStart.size() - 2] : 0;
  size_t largestLayer = below ? below->queries.size() - belowTop : 0;
  for (size_t l = 0; l + 1 < c.layerStart.size(); ++l)
    largestLayer = std::max(largestLayer, c.layerStart[l + 1] - c.layerStart[l]);
  LayerWelder& welder = w.welder;
  welder.Start(mc::WeldTolerance(m_in.resolution[0]), largestLayer);
  std::vector<int32_t>& replayed = w.replayed;
  replayed.clear();
  if (below)
    for (size_t qi = belowTop; qi < below->queries.size(); ++qi) {
      const int32_t v = welder.Weld(below->queries[qi]);
      replayed.push_back(v);
      if (static_cast<size_t>(v) == c.creators.size()) c.creators.push_back(qi);
    }
  c.replayed = static_cast<int32_t>(c.creators.size());
  c.vertexOf.resize(c.queries.size());
  for (size_t l = 0; l + 1 < c.layerStart.size(); ++l) {
    welder.NextLayer();
    for (size_t qi = c.layerStart[l]; qi < c.layerStart[l + 1]; ++qi) c.vertexOf[qi] = welder.Weld(c.queries[qi]);
  }
  c.positions.swap(welder.Positions());

  auto weldNumber = [&](int32_t ref) {
    if (ref >= 0) return c.vertexOf[static_cast<size_t>(ref)];
    const size_t idx = static_cast<size_t>(-(static_cast<int64_t>(ref) + 1));
    const auto it = std::lower_bound(below->topCells.begin(), below->topCells.end(), idx / 4);
    if (it == below->topCells.end() || *it != idx / 4)
      throw std::logic_error("marching cubes: inconsistent edge reference");
    const int32_t q = below->topQueries[static_cast<size_t>(it - below->topCells.begin())][idx % 4];
    if (q < 0 || static_cast<size_t>(q) < belowTop)
      throw std::logic_error("marching cubes: inconsistent edge reference");
    return replayed[static_cast<size_t>(q) - belowTop];
  };
  size_t out = 0;
  for (size_t t = 0; t < c.refs.size(); t += 3) {
    const int32_t a = weldNumber(c.refs[t]), b = weldNumber(c.refs[t + 1]), d = weldNumber(c.refs[t + 2]);
    if (a == b || b == d || a == d) continue;
    c.refs[out++] = a;
    c.refs[out++] = b;
    c.refs[out++] = d;
  }
  c.refs.resize(out);
  c.keptTriangles = static_cast<int64_t>(out / 3);
}

// Vertex index of a weld number of a slab: a replayed vertex is the vertex
// its creator welded to in the slab below.
int32_t Extractor::VertexIndex(size_t chunk, int32_t weldNumber, const int64_t* firstVertex) const {
  for (;;) {
    const Chunk& c = m_chunks[chunk];
    if (weldNumber >= c.replayed) return static_cast<int32_t>(firstVertex[chunk]) + (weldNumber - c.replayed);
    const size_t creator = c.creators[static_cast<size_t>(weldNumber)];
    --chunk;
    weldNumber = m_chunks[chunk].vertexOf[creator];
  }
}

// Writes the slab's vertices and triangles whole, so that storage need not
// be cleared first.
// firstVertex holds the first vertex index of this slab and those below it.
void Extractor::WriteChunk(size_t k, const ListRoom<MeshVertex>& vertices, const ListRoom<MeshTriangle>& triangles,
                           const int64_t* firstVertex, int64_t firstTriangle) const {
  const Chunk& c = m_chunks[k];
  size_t at = static_cast<size_t>(firstVertex[k]);
  for (size_t v = static_cast<size_t>(c.replayed); v < c.positions.size(); ++v, ++at) {
    MeshVertex* out = vertices.data + at;
    if (at >= vertices.constructed) {
      ::new (static_cast<void*>(out)) MeshVertex();
    } else {
      // Member by member: assigning a new vertex would build and destroy a
      // temporary list per vertex.
      if (out->m_neighbours.capacity() != 0) std::vector<int>().swap(out->m_neighbours);
      out->m_bFlags[0] = out->m_bFlags[1] = out->m_bFlags[2] = false;
      out->m_orgPos = Vector3f();
      out->m_normal = Vector3f();
      out->m_area = 0.0f;
    }
    out->m_pos = c.positions[v];
  }
  // A triangle owns nothing, so a new one may take the place of an old one.
  MeshTriangle* tout = triangles.data + firstTriangle;
  const int32_t first = static_cast<int32_t>(firstVertex[k]);
  for (size_t t = 0; t < c.refs.size(); t += 3, ++tout) {
    MeshTriangle* tri = ::new (static_cast<void*>(tout)) MeshTriangle();
    for (size_t j = 0; j < 3; ++j) {
      const int32_t n = c.refs[t + j];
      tri->m_v[j] = n >= c.replayed ? first + (n - c.replayed) : VertexIndex(k, n, firstVertex);
    }
  }
}

// Storage for at least `bound` elements: a list too small is emptied and its
// storage released first (one surface in memory at a time), then replaced by
// storage for `bound` elements, advised for huge pages before anything
// touches it. Returns where the writes go.
template <class T> ListRoom<T> RoomFor(GrowableArray<T>& list, size_t bound) {
  if (list.capacity() < bound) {
    GrowableArray<T>().swap(list);
    list.ReserveForConstruction(bound);
    AdviseHugePages(list.data(), bound * sizeof(T));
  }
  return ListRoom<T>{list.data(), list.size(), list.capacity()};
}

// The lists take the extracted counts: elements of the earlier surface
// beyond them are destroyed, elements constructed in place adopted.
template <class T> void SetExtractedCount(GrowableArray<T>& list, size_t count) {
  if (count > list.size())
    list.AdoptConstructed(count);
  else
    list.resize(count);
}

// The order in which the jobs of an extraction over `slabs` slabs are handed
// out: every slab's processing, then the welds, each slab's write following
// its weld by `lag` welds. By then that weld has
// most likely finished, so the writes run while later slabs are welded
// instead of all at the end, where they would take the page faults of fresh
// storage one after another.
class JobOrder {
public:
  enum Step { Process, Weld, Write };

  JobOrder(int64_t slabs, int64_t workers) : m_slabs(slabs), m_lag(std::min(slabs, workers)) {}

  int64_t Count() const { return 3 * m_slabs; }

  std::pair<Step, size_t> At(int64_t j) const {
    if (j < m_slabs) return {Process, static_cast<size_t>(j)};
    const int64_t t = j - m_slabs;
    if (t < m_lag) return {Weld, static_cast<size_t>(t)};
    const int64_t u = t - m_lag, paired = 2 * (m_slabs - m_lag);
    if (u < paired) return {u % 2 == 0 ? Weld : Write, static_cast<size_t>(u % 2 == 0 ? m_lag + u / 2 : u / 2)};
    return {Write, static_cast<size_t>(m_slabs - m_lag + (u - paired))};
  }

private:
  int64_t m_slabs;
  int64_t m_lag;
};

void Extractor::Run(GrowableArray<MeshVertex>& vertices, GrowableArray<MeshTriangle>& triangles) {
  const int64_t layers = m_z.cells;
  const int threads = std::max(1, ParallelThreadCount());
  const int64_t chunkCount = std::min<int64_t>(layers, static_cast<int64_t>(threads) * 3);
  {
    WorkPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.lock);
    m_chunks.swap(pool.chunks);
    m_scratch.swap(pool.scratch);
  }
  m_chunks.resize(static_cast<size_t>(chunkCount));
  for (int64_t k = 0; k < chunkCount; ++k)
    m_chunks[static_cast<size_t>(k)].Reset(layers * k / chunkCount, layers * (k + 1) / chunkCount);
  const int64_t workers = std::min<int64_t>(threads, chunkCount) + 1;
  if (m_scratch.size() < static_cast<size_t>(workers)) m_scratch.resize(static_cast<size_t>(workers));
  // Jobs are handed out dynamically in order; a job may wait for earlier
  // ones, which are then running on other threads. The first exception is
  // rethrown.
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  auto forEachJob = [&](int64_t jobs, const std::function<void(int64_t, WorkerScratch&)>& body) {
    std::atomic<int64_t> next{0};
    ParallelFor(0, std::min(workers, jobs), [&](int64_t worker, int64_t) {
      WorkerScratch& w = m_scratch[static_cast<size_t>(worker)];
      for (int64_t j; (j = next.fetch_add(1)) < jobs;) {
        try {
          body(j, w);
        } catch (...) {
          std::lock_guard<std::mutex> lock(errorLock);
          if (!error) error = std::current_exception();
          failed = true;
        }
      }
    });
    if (error) std::rethrow_exception(error);
  };

  // Each slab is processed, then welded once it and the slab below it have
  // been processed, then written into the lists once every slab below it has
  // been welded (its place in the lists is then known). The lists are given
  // their storage once every slab is processed: the table triangles and the
  // distinct edge points of the slabs bound the kept triangles and the
  // vertices. Fresh storage is faulted in by the writes, on all threads.
  const size_t n = static_cast<size_t>(chunkCount);
  std::vector<std::atomic<int>> processed(n), welded(n);
  std::atomic<int64_t> processedCount{0};
  std::atomic<int> sized{0};
  ListRoom<MeshVertex> vertexRoom;
  ListRoom<MeshTriangle> triangleRoom;
  // Marks a step done on every path, after any failure has been recorded, so
  // that no later job waits in vain or works on a slab left half done.
  struct MarkDone {
    std::atomic<int>& done;
    ~MarkDone() {
      done = 1;
      done.notify_all();
    }
  };
  auto recordFailure = [&](const auto& step) {
    try {
      if (!failed) step();
    } catch (...) {
      failed = true;
      throw;
    }
  };
  const JobOrder order(chunkCount, workers);
  forEachJob(order.Count(), [&](int64_t j, WorkerScratch& w) {
    const auto [step, k] = order.At(j);
    if (step == JobOrder::Process) {
      std::exception_ptr failure;
      {
        MarkDone mark{processed[k]};
        try {
          recordFailure([&] { ProcessChunk(m_chunks[k], w); });
        } catch (...) {
          failure = std::current_exception();
        }
      }
      // The thread that finishes the last slab sizes the lists, so that no
      // thread waits for it.
      if (processedCount.fetch_add(1) + 1 == chunkCount) {
        MarkDone mark{sized};
        recordFailure([&] {
          size_t tableTriangles = 0, edgePoints = 0;
          for (const Chunk& c : m_chunks) {
            tableTriangles += c.tableTriangles;
            edgePoints += c.edgePoints;
          }
          triangleRoom = RoomFor(triangles, tableTriangles);
          vertexRoom = RoomFor(vertices, edgePoints);
        });
      }
      if (failure) std::rethrow_exception(failure);
    } else if (step == JobOrder::Weld) {
      MarkDone mark{welded[k]};
      for (size_t d = k > 0 ? k - 1 : k; d <= k; ++d) processed[d].wait(0);
      recordFailure([&] { WeldChunk(k, w); });
    } else {
      for (size_t d = 0; d <= k; ++d) welded[d].wait(0);
      sized.wait(0);
      recordFailure([&] {
        std::vector<int64_t>& first = w.firstVertex;
        first.resize(k + 1);
        int64_t vertexEnd = 0, firstTriangle = 0;
        for (size_t d = 0; d <= k; ++d) {
          const Chunk& c = m_chunks[d];
          first[d] = vertexEnd;
          vertexEnd += static_cast<int64_t>(c.positions.size()) - c.replayed;
          if (d < k) firstTriangle += c.keptTriangles;
        }
        if (vertexEnd >= std::numeric_limits<int32_t>::max())
          throw std::length_error("marching cubes: too many vertices");
        if (static_cast<size_t>(vertexEnd) > vertexRoom.capacity ||
            static_cast<size_t>(firstTriangle + m_chunks[k].keptTriangles) > triangleRoom.capacity)
          throw std::logic_error("marching cubes: a slab outgrows its bound");
        WriteChunk(k, vertexRoom, triangleRoom, first.data(), firstTriangle);
      });
    }
  });

  int64_t vertexCount = 0, triangleCount = 0;
  for (const Chunk& c : m_chunks) {
    vertexCount += static_cast<int64_t>(c.positions.size()) - c.replayed;
    triangleCount += c.keptTriangles;
  }
  if (triangleCount >= std::numeric_limits<int32_t>::max())
    throw std::length_error("marching cubes: too many triangles");
  SetExtractedCount(vertices, static_cast<size_t>(vertexCount));
  SetExtractedCount(triangles, static_cast<size_t>(triangleCount));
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

void ExtractMarchingCubes(const MarchingCubesInput& in, GrowableArray<MeshVertex>& vertices,
                          GrowableArray<MeshTriangle>& triangles) {
  try {
    Extractor(in).Run(vertices, triangles);
  } catch (...) {
    // The lists may hold parts of an earlier surface. Elements constructed in
    // place beyond their sizes are dropped unadopted; a surface's vertices and
    // triangles own nothing.
    vertices.clear();
    triangles.clear();
    throw;
  }
}
