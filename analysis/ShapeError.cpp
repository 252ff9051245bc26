/*
 * Computes the reconstruction's per-cell shape error. Segments are cast in increasing order, each
 * filling only grid cells that still have no hit; signed distances then give the valid mask and
 * statistics, which painting and the areas read. State is shared through doc.m_analyzer.m_scan,
 * the records in doc.m_segmentScans and the work error volume and mask. The work volume is rebuilt
 * from zero each pass and published only when its bytes differ.
 */
#include "analysis/ShapeError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/AnalysisSettings.h"
#include "analysis/AutoSearch.h"
#include "analysis/ScanAreas.h"
#include "analysis/SurfPosCasting.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace {

constexpr float kSteepSegment = 0.75f; // |n . axis| from which a segment gets a cap plane
constexpr uint8_t kPainted = 255;

// Segments the pass works on.
int SegmentsInPass(const CRZBasicFrameworkDoc& doc) {
  // Clamped to 0 and to the least of the declared count, the segment list size and SEGMENT_SLOTS,
  // so per-segment arrays are not indexed past their end; e.g. 5, 4 and 8 give 4.
  return std::max(0, std::min({doc.m_segmentCount, static_cast<int>(doc.m_segments.size()), SEGMENT_SLOTS}));
}

// Highest row a pass reads: m_maxRow, but never beyond the current grid.
// m_maxRow itself holds kept cells (it is the highest row any pass kept), so
// every bound includes it; rows above the current pass's kept rows hold
// none and add nothing, whatever an earlier pass reached.
int TopRow(const SegmentScanData& s) { return std::min(s.m_maxRow, s.m_gridHeight - 1); }

// Guards segment access: s must index m_segments and the segment needs two end planes, since
// Midpoint and IsInsideSegment read entries 0 and 1.
bool HasEndPlanes(const CRZBasicFrameworkDoc& doc, int s) {
  return s >= 0 && s < static_cast<int>(doc.m_segments.size()) &&
         doc.m_segments[static_cast<size_t>(s)].m_endPlanes.size() >= 2;
}

Vector3f Midpoint(const FibulaSegment& seg) { return (seg.m_endPlanes[0].m_point + seg.m_endPlanes[1].m_point) / 2.0f; }

// A plane's normal turned towards mid.
Vector3f FacingNormal(const Vector3f& point, Vector3f normal, const Vector3f& mid) {
  // Flips the normal when mid lies behind the plane, so a non-negative dot with p - point means p
  // is on mid's side; e.g. point at origin, normal (0,0,1), mid (0,0,-2) gives (0,0,-1).
  if (normal.Dot(mid - point) < 0.0f) normal = -normal;
  return normal;
}

// Keeps at most entry 0 of the caps, a copy of the neighbour's adjacent end plane turned toward
// this segment's midpoint: segment s > 0 takes end 1 of s - 1, segment 0 takes end 0 of segment 1.
// The caller must have checked s with HasEndPlanes.
void UpdateCapPlane(CRZBasicFrameworkDoc& doc, int s) {
  FibulaSegment& seg = doc.m_segments[static_cast<size_t>(s)];
  const Vector3f axis = (seg.m_endPlanes[1].m_point - seg.m_endPlanes[0].m_point);
  Vector3f unit = axis;
  unit.Normalize();
  const Vector3f mid = Midpoint(seg);
  // The neighbour's adjacent end: end 1 of the previous segment, or end 0
  // of the next one for the first segment.
  const int neighbour = s > 0 ? s - 1 : 1;
  const int end = s > 0 ? 1 : 0;
  // E.g. |normal . unit| = 0.5 is below 0.75, so the caps are cleared and only end and cutting
  // planes bound the segment.
  if (std::fabs(doc.m_mandiblePlane.m_normal.Dot(unit)) < kSteepSegment || !HasEndPlanes(doc, neighbour)) {
    seg.m_capPlanes.clear();
    return;
  }
  if (seg.m_capPlanes.empty()) seg.m_capPlanes.emplace_back(&doc, doc.m_pMainView);
  CuttingPlane& cap = seg.m_capPlanes[0];
  const SegmentPlane& adjacent = doc.m_segments[static_cast<size_t>(neighbour)].m_endPlanes[static_cast<size_t>(end)];
  cap.m_bDefined = true;
  cap.m_point = adjacent.m_point;
  cap.m_normal = FacingNormal(adjacent.m_point, adjacent.m_normal, mid);
}

// The whole-mandible buffers of a shape-error pass, all present.
bool HasPassBuffers(const SegmentScanData& s) {
  return s.m_pHits && s.m_pReconHits && s.m_pKeptMask && s.m_pSegmentIndex && s.m_pError && s.m_pValidMask;
}

bool HasErrorVolumes(const CRZBasicFrameworkDoc& doc, int64_t voxels) {
  return doc.m_fibulaErrorVolume.SizeBytes() >= 2 * voxels && doc.m_fibulaErrorVolumeWork.SizeBytes() >= 2 * voxels &&
         doc.m_fibulaErrorMask.SizeBytes() >= voxels && doc.m_fibulaErrorMaskWork.SizeBytes() >= voxels;
}

// Writes each valid cell's encoded error at the fibula voxel whose linear index is its
// reconstructed hit's w. It then raises a window from offset -2 to +1 on each axis to that code
// wherever the code is larger, marking each write. Larger codes mean more negative errors, so
// overlapping windows keep the inward error. It reads the valid mask, so statistics must run
// first.
void PaintErrorVolume(CRZBasicFrameworkDoc& doc) {
  const SegmentScanData& s = doc.m_analyzer.m_scan;
  const CTVolume& fib = *doc.m_pFibulaVolume;
  const int nx = fib.m_nx, ny = fib.m_ny, nz = fib.m_nz;
  const int64_t count = fib.VoxelCount();
  uint16_t* volume = doc.m_fibulaErrorVolumeWork.As<uint16_t>();
  uint8_t* mask = doc.m_fibulaErrorMaskWork.As<uint8_t>();
  const int W = s.m_gridWidth;
  const int topRow = TopRow(s);
  for (int y = 0; y <= topRow; ++y)
    for (int x = 0; x < W; ++x) {
      const int64_t cell = x + static_cast<int64_t>(y) * W;
      if (s.m_pValidMask[cell] != 1) continue;
      const int64_t index = s.m_pReconHits[cell].w;
      if (index < 0 || index >= count) continue;
      const uint16_t v = EncodeShapeError(s.m_pError[cell], doc.m_maxErrorThreshold);
      volume[index] = v;
      mask[index] = kPainted;
      // Splits the index with x fastest: nx 10, ny 20 and index 2345 give X 5, Y 234 % 20 = 14, Z
      // 2345 / 200 = 11.
      const int X = static_cast<int>(index % nx);
      const int Y = static_cast<int>(index / nx % ny);
      const int Z = static_cast<int>(index / (int64_t{nx} * ny));
      // The neighbourhood rows stop one short of the last y row.
      for (int z = std::max(0, Z - 2); z <= std::min(nz - 1, Z + 1); ++z)
        for (int yy = std::max(0, Y - 2); yy <= std::min(ny - 2, Y + 1); ++yy)
          for (int xx = std::max(0, X - 2); xx <= std::min(nx - 1, X + 1); ++xx) {
            const int64_t i = (int64_t{z} * ny + yy) * nx + xx;
            if (v > volume[i]) {
              volume[i] = v;
              mask[i] = kPainted;
            }
          }
    }
}

} // namespace

// Maps h = error / threshold, clamped to -1..1, to (1 - h) * 32767.5 truncated, kept within
// 1..65534. E.g. threshold 2, error 1: h 0.5, code 16383; error 0 gives 32767; h 1 gives 0, raised
// to 1. A NaN ratio counts as 0.
uint16_t EncodeShapeError(float error, float threshold) {
  float h;
  if (threshold > 0.0f)
    h = std::clamp(error / threshold, -1.0f, 1.0f);
  else
    h = error > 0.0f ? 1.0f : (error < 0.0f ? -1.0f : 0.0f);
  if (std::isnan(h)) h = 0.0f;
  int v = static_cast<int>((1.0f - h) * 65535.0f * 0.5f);
  if (v <= 0) v = 1;
  if (v >= 65535) v = 65534;
  return static_cast<uint16_t>(v);
}

// Inside means on the midpoint's side of both end planes and of each defined cap, and on the
// stored normal's side of every defined document cutting plane, whose normal is not turned. A
// point on a plane, dot 0, counts as inside.
bool IsInsideSegment(const CRZBasicFrameworkDoc& doc, int s, const Vector3f& p) {
  if (!HasEndPlanes(doc, s)) return false;
  const FibulaSegment& seg = doc.m_segments[static_cast<size_t>(s)];
  const Vector3f mid = Midpoint(seg);
  for (int k = 0; k < 2; ++k) {
    const SegmentPlane& e = seg.m_endPlanes[static_cast<size_t>(k)];
    if (FacingNormal(e.m_point, e.m_normal, mid).Dot(p - e.m_point) < 0.0f) return false;
  }
  for (const CuttingPlane& cp : doc.m_cuttingPlanes)
    if (cp.m_bDefined && cp.m_normal.Dot(p - cp.m_point) < 0.0f) return false;
  for (const CuttingPlane& cap : seg.m_capPlanes)
    if (cap.m_bDefined && FacingNormal(cap.m_point, cap.m_normal, mid).Dot(p - cap.m_point) < 0.0f) return false;
  return true;
}

// Finds the columns whose kept pre-operative hits lie inside the segment and ensures the record's
// buffers exist. It then casts one ray per column and per row 0..topRow through the fibula volume
// placed by the segment matrix, and merges the in-segment hits into the whole grid.
bool CastSegmentRays(CRZBasicFrameworkDoc& doc, int s) {
  if (!HasEndPlanes(doc, s)) return false;
  ShapeAnalyzer& a = doc.m_analyzer;
  SegmentScanData& scan = a.m_scan;
  UpdateCapPlane(doc, s);

  const int W = std::min(scan.m_gridWidth, static_cast<int>(a.m_curveSamples.size()));
  const int H = scan.m_gridHeight;
  int first = -1, last = -1;
  for (int x = 0; x < W; ++x) {
    bool found = false;
    for (int y = 0; y < H && !found; ++y) {
      const int64_t cell = x + static_cast<int64_t>(y) * scan.m_gridWidth;
      found = scan.m_pKeptMask[cell] == 1 && IsInsideSegment(doc, s, FromCu(scan.m_pHits[cell]));
    }
    if (!found) continue;
    // first takes the first qualifying column and last the latest later one, so a single
    // qualifying column leaves last at -1 and nothing is cast.
    if (first == -1)
      first = x;
    else
      last = x;
  }
  const int topRow = TopRow(scan);
  if (first == -1 || last == -1 || topRow < 0) return false;

  SegmentScanData& r = doc.m_segmentScans[s];
  // Missing buffers get SCAN_GRID_CELLS cells and existing ones are kept; all obtained are stored
  // back even when another allocation failed, so a later pass allocates only what is missing.
  if (!r.m_pReconHits || !r.m_pRayOut || !r.m_pHitMask) {
    auto recon = r.m_pReconHits ? std::move(r.m_pReconHits) : AllocScanArray<cuVector3f>(SCAN_GRID_CELLS);
    auto rayOut = r.m_pRayOut ? std::move(r.m_pRayOut) : AllocScanArray<cuVector3f>(SCAN_GRID_CELLS);
    auto hitMask = r.m_pHitMask ? std::move(r.m_pHitMask) : AllocScanArray<uint8_t>(SCAN_GRID_CELLS);
    const bool all = recon && rayOut && hitMask;
    r.m_pReconHits = std::move(recon);
    r.m_pRayOut = std::move(rayOut);
    r.m_pHitMask = std::move(hitMask);
    if (!all) return false;
  }
  const int Ws = last - first + 1;
  const int Hs = topRow + 1;
  r.m_firstColumn = first;
  r.m_lastColumn = last;
  r.m_gridWidth = Ws;
  r.m_gridHeight = Hs;

  const CTVolume& man = *doc.m_pMandibleVolume;
  const CTVolume& fib = *doc.m_pFibulaVolume;
  const float M = man.m_maxExtent;
  const float SL = ReadSamplingLength();
  const Matrix4x4& T = doc.m_segmentMatrices[s];
  std::vector<cuVector3f> origins(static_cast<size_t>(Ws)), directions(static_cast<size_t>(Ws));
  for (int k = 0; k < Ws; ++k) {
    const CurveSample& c = a.m_curveSamples[static_cast<size_t>(first + k)];
    origins[static_cast<size_t>(k)] = ToCu(T.TransformPoint(c.m_pos));
    directions[static_cast<size_t>(k)] = ToCu(T.TransformDirection(c.m_normal));
  }
  const cuVector3f rowStep = ToCu(T.TransformDirection(doc.m_mandiblePlane.m_normal * (SL / M)));
  const projectionParam param = MakeProjectionParam(fib, fib.m_maxExtent / M, M, fib.m_maxExtent);
  // With noTransform 0 the cast applies the segment's inverse matrix to every result, misses
  // included.
  GetSurfPosFace3(fib.m_pVoxels.get(), fib.m_pLut.get(), origins.data(), directions.data(), rowStep, Ws, Hs, param,
                  r.m_pRayOut.get(), 0, doc.m_segmentInverseMatrices[s].m_val);
  std::memcpy(r.m_pReconHits.get(), r.m_pRayOut.get(), sizeof(cuVector3f) * static_cast<size_t>(Ws) * Hs);

  for (int y = 0; y < Hs; ++y)
    for (int i = 0; i < Ws; ++i) {
      const int64_t own = i + static_cast<int64_t>(y) * Ws;
      const cuVector3f& hit = r.m_pReconHits[own];
      uint8_t& mark = r.m_pHitMask[own];
      mark = 0;
      // A whole-grid cell takes a hit only while its w is negative; segments are cast in
      // increasing order, so the lowest-indexed segment with an in-segment hit supplies the cell
      // and its segment index.
      if (hit.w < 0 || !IsInsideSegment(doc, s, FromCu(hit))) continue;
      mark = 1;
      const int64_t cell = (first + i) + static_cast<int64_t>(y) * scan.m_gridWidth;
      if (scan.m_pReconHits[cell].w < 0) {
        scan.m_pReconHits[cell] = hit;
        scan.m_pSegmentIndex[cell] = s;
      }
    }
  return true;
}

bool ComputeErrorStatistics(CRZBasicFrameworkDoc& doc) {
  struct Sums {
    int count = 0;
    double sum = 0.0;
    // Min and max start at 0: errors 1 and 3 store minimum 0, maximum 3 and mean absolute error 2.
    float maxAbs = 0.0f, minError = 0.0f, maxError = 0.0f;
    void Add(float e) {
      ++count;
      sum += std::fabs(e);
      maxAbs = std::max(maxAbs, std::fabs(e));
      minError = std::min(minError, e);
      maxError = std::max(maxError, e);
    }
    void Store(SegmentScanData& r) const {
      r.m_meanError = count > 0 ? static_cast<float>(sum / count) : 0.0f;
      r.m_maxAbsError = count > 0 ? maxAbs : 0.0f;
      r.m_minError = count > 0 ? minError : 0.0f;
      r.m_maxError = count > 0 ? maxError : 0.0f;
    }
  };
  SegmentScanData& scan = doc.m_analyzer.m_scan;
  const int segments = SegmentsInPass(doc);
  Sums total, perSegment[SEGMENT_SLOTS];
  const float M = doc.m_pMandibleVolume ? doc.m_pMandibleVolume->m_maxExtent : 0.0f;
  const int W = scan.m_gridWidth;
  const int topRow = TopRow(scan);
  for (int y = 0; y <= topRow; ++y)
    for (int x = 0; x < W; ++x) {
      const int64_t cell = x + static_cast<int64_t>(y) * W;
      scan.m_pValidMask[cell] = 0;
      const cuVector3f& R = scan.m_pReconHits[cell];
      const int s = scan.m_pSegmentIndex[cell];
      if (scan.m_pKeptMask[cell] != 1 || R.w < 0 || s < 0 || s >= segments) continue;
      const Vector3f P = FromCu(scan.m_pHits[cell]);
      const Vector3f diff = FromCu(R) - P;
      // Model units times M give mm: length 0.01 with M 150 is 1.5 mm. The negated test also
      // rejects NaN.
      const float d = diff.Length() * M;
      if (!(d < SHAPE_ERROR_LIMIT_MM)) continue;
      const float e = diff.Dot(doc.m_segments[static_cast<size_t>(s)].m_outward) < 0.0f ? -d : d;
      scan.m_pValidMask[cell] = 1;
      scan.m_pError[cell] = e;
      total.Add(e);
      perSegment[s].Add(e);
    }
  total.Store(scan);
  for (int s = 0; s < segments; ++s) perSegment[s].Store(doc.m_segmentScans[s]);
  return true;
}

// Sums masked block areas over rows 0..topRow, once over pre-operative and once over reconstructed
// hits, then scales by M squared: 0.0001 with M 200 gives 4 mm^2. Without a mandible volume both
// are 0.
bool ComputeAreas(CRZBasicFrameworkDoc& doc) {
  SegmentScanData& scan = doc.m_analyzer.m_scan;
  scan.m_reconArea = 0.0f;
  scan.m_reconSurfaceArea = 0.0f;
  const float M = doc.m_pMandibleVolume ? doc.m_pMandibleVolume->m_maxExtent : 0.0f;
  const int W = scan.m_gridWidth;
  const int topRow = TopRow(scan);
  float recon = 0.0f, surface = 0.0f;
  // Blocks span rows i and i + 1: the last one ends on the top row.
  for (int i = 0; i <= topRow - 1; ++i)
    for (int j = 0; j <= W - 2; ++j) {
      recon += MaskedBlockArea(scan.m_pHits.get(), scan.m_pValidMask.get(), W, i, j);
      surface += MaskedBlockArea(scan.m_pReconHits.get(), scan.m_pValidMask.get(), W, i, j);
    }
  scan.m_reconArea = recon * M * M;
  scan.m_reconSurfaceArea = surface * M * M;
  return true;
}

void ClearErrorWork(CRZBasicFrameworkDoc& doc) {
  const int64_t voxels = doc.m_pFibulaVolume->VoxelCount();
  std::memset(doc.m_fibulaErrorVolumeWork.Data(), 0, static_cast<size_t>(2 * voxels));
  std::memset(doc.m_fibulaErrorMaskWork.Data(), 0, static_cast<size_t>(voxels));
}

bool PublishErrorWork(CRZBasicFrameworkDoc& doc) {
  const int64_t voxels = doc.m_pFibulaVolume->VoxelCount();
  const size_t bytes = static_cast<size_t>(2 * voxels);
  // Only the volume bytes are compared: when they are equal, the mask is neither compared nor
  // copied, and returning false leaves the change flag unset.
  if (std::memcmp(doc.m_fibulaErrorVolumeWork.Data(), doc.m_fibulaErrorVolume.Data(), bytes) == 0) return false;
  std::memcpy(doc.m_fibulaErrorVolume.Data(), doc.m_fibulaErrorVolumeWork.Data(), bytes);
  std::memcpy(doc.m_fibulaErrorMask.Data(), doc.m_fibulaErrorMaskWork.Data(), static_cast<size_t>(voxels));
  return true;
}

void ComputeShapeError(CRZBasicFrameworkDoc& doc) {
  ShapeAnalyzer& a = doc.m_analyzer;
  SegmentScanData& scan = a.m_scan;
  if (!IsCastable(doc.m_pMandibleVolume.get()) || !IsCastable(doc.m_pFibulaVolume.get()) || !HasPassBuffers(scan))
    return;
  const int64_t voxels = doc.m_pFibulaVolume->VoxelCount();
  if (!HasErrorVolumes(doc, voxels)) return;

  ClearErrorWork(doc);
  const size_t cells = static_cast<size_t>(scan.m_gridWidth) * static_cast<size_t>(std::max(0, scan.m_gridHeight));
  // Resets the previous pass's merged hits, segment indices and valid flags before the segments
  // merge into the grid.
  std::memset(scan.m_pReconHits.get(), 0xFF, cells * sizeof(cuVector3f));
  std::fill_n(scan.m_pSegmentIndex.get(), cells, -1);
  std::memset(scan.m_pValidMask.get(), 0, cells);

  const int segments = SegmentsInPass(doc);
  for (int s = 0; s < segments; ++s) {
    // The result is not checked: a segment that casts nothing keeps its earlier range, from which
    // the outward direction below is taken.
    CastSegmentRays(doc, s);
    const SegmentScanData& r = doc.m_segmentScans[s];
    const int samples = static_cast<int>(a.m_curveSamples.size());
    if (r.m_firstColumn >= 0 && r.m_lastColumn >= r.m_firstColumn && r.m_lastColumn < samples) {
      Vector3f outward = a.m_curveSamples[static_cast<size_t>((r.m_firstColumn + r.m_lastColumn) / 2)].m_normal;
      outward.Normalize();
      doc.m_segments[static_cast<size_t>(s)].m_outward = outward;
    }
  }
  // Order matters: statistics set the valid mask and errors that painting and the areas read.
  ComputeErrorStatistics(doc);
  PaintErrorVolume(doc);
  ComputeAreas(doc);

  if (PublishErrorWork(doc)) doc.m_bErrorVolumeChanged = true;
  doc.TakePassFigures();
  ScoreAutoSearch(doc);
  doc.MarkViewChanged();
}
