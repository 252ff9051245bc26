#include "analysis/PreopSurface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/AnalysisSettings.h"
#include "analysis/ScanAreas.h"
#include "analysis/SurfPosCasting.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace {

constexpr int kBatchColumns = 32;
constexpr float kGridReachMm = 60.0f;
constexpr float kSampleReachMm = 20.0f;

bool HasWholeGridBuffers(const SegmentScanData& s) {
  return s.m_pHits && s.m_pReconHits && s.m_pRayOut && s.m_pKeptMask && s.m_pSegmentIndex && s.m_pError &&
         s.m_pValidMask;
}

// The whole-mandible buffers, all of them or none.
bool AllocWholeGridBuffers(SegmentScanData& s) {
  if (HasWholeGridBuffers(s)) return true;
  auto hits = AllocScanArray<cuVector3f>(SCAN_GRID_CELLS);
  auto recon = AllocScanArray<cuVector3f>(SCAN_GRID_CELLS);
  auto rayOut = AllocScanArray<cuVector3f>(SCAN_GRID_CELLS);
  auto kept = AllocScanArray<uint8_t>(SCAN_GRID_CELLS);
  auto segment = AllocScanArray<int>(SCAN_GRID_CELLS);
  auto error = AllocScanArray<float>(SCAN_GRID_CELLS);
  auto valid = AllocScanArray<uint8_t>(SCAN_GRID_CELLS);
  if (!hits || !recon || !rayOut || !kept || !segment || !error || !valid) return false;
  s.m_pHits = std::move(hits);
  s.m_pReconHits = std::move(recon);
  s.m_pRayOut = std::move(rayOut);
  s.m_pKeptMask = std::move(kept);
  s.m_pSegmentIndex = std::move(segment);
  s.m_pError = std::move(error);
  s.m_pValidMask = std::move(valid);
  return true;
}

} // namespace

int PreopGridRows(float samplingLength) {
  const float rows = kGridReachMm / samplingLength;
  // More rows than any grid holds (or no number at all) all read as too many.
  if (!(rows < static_cast<float>(SCAN_GRID_CELLS))) return SCAN_GRID_CELLS + 1;
  return 1 + static_cast<int>(rows);
}

bool CastPreopRays(CRZBasicFrameworkDoc& doc) {
  ShapeAnalyzer& a = doc.m_analyzer;
  SegmentScanData& s = a.m_scan;
  const float SL = ReadSamplingLength();
  const int W = static_cast<int>(std::min<size_t>(a.m_curveSamples.size(), SCAN_GRID_CELLS));
  const int H = PreopGridRows(SL);
  s.m_gridWidth = 0;
  s.m_gridHeight = 0;
  if (!AllocWholeGridBuffers(s)) return false;
  if (W < 1 || int64_t{W} * H > SCAN_GRID_CELLS || !IsCastable(doc.m_pMandibleVolume.get())) return false;
  s.m_gridWidth = W;
  s.m_gridHeight = H;

  const CTVolume& man = *doc.m_pMandibleVolume;
  const float M = man.m_maxExtent;
  const cuVector3f rowStep = ToCu(doc.m_mandiblePlane.m_normal * (SL / M));
  const float fibulaMax = doc.m_pFibulaVolume ? doc.m_pFibulaVolume->m_maxExtent : 0.0f;
  const projectionParam param = MakeProjectionParam(man, 1.0f, M, fibulaMax);
  std::vector<cuVector3f> origins(static_cast<size_t>(W)), directions(static_cast<size_t>(W));
  for (int k = 0; k < W; ++k) {
    origins[static_cast<size_t>(k)] = ToCu(a.m_curveSamples[static_cast<size_t>(k)].m_pos);
    directions[static_cast<size_t>(k)] = ToCu(a.m_curveSamples[static_cast<size_t>(k)].m_normal);
  }
  const Matrix4x4 identity;
  // Every cell of a batch is written, with misses when a cast fails, so the
  // scratch grid needs no clearing.
  for (int B = 0; B < W; B += kBatchColumns) {
    const int nb = std::min(kBatchColumns, W - B);
    GetSurfPosFace3(man.m_pVoxels.get(), man.m_pLut.get(), &origins[static_cast<size_t>(B)],
                    &directions[static_cast<size_t>(B)], rowStep, nb, H, param, s.m_pRayOut.get(), 1, identity.m_val);
    for (int y = 0; y < H; ++y)
      std::memcpy(&s.m_pHits[B + static_cast<int64_t>(y) * W], &s.m_pRayOut[static_cast<int64_t>(y) * nb],
                  sizeof(cuVector3f) * static_cast<size_t>(nb));
  }
  return true;
}

bool MarkPreopHit(CRZBasicFrameworkDoc& doc, int x, int y, float band, const cuVector3f& hit) {
  SegmentScanData& s = doc.m_analyzer.m_scan;
  uint8_t& kept = s.m_pKeptMask[x + static_cast<int64_t>(y) * s.m_gridWidth];
  kept = 1;
  const Vector3f p = FromCu(hit);
  const CurveSample& sample = doc.m_analyzer.m_curveSamples[static_cast<size_t>(x)];
  const float M = doc.m_pMandibleVolume->m_maxExtent;
  if (hit.x == SURFPOS_MISS_COORD && hit.y == SURFPOS_MISS_COORD && hit.z == SURFPOS_MISS_COORD)
    kept = 0;
  else if (std::fabs(sample.m_normal.Dot(p - sample.m_pos)) > kSampleReachMm / M)
    kept = 0;
  if (kept) {
    const MandiblePlane& plane = doc.m_mandiblePlane;
    const float h = plane.m_normal.Dot(p - plane.m_centre);
    if (h < 0.0f || h > band) {
      kept = 0;
    } else {
      for (const CuttingPlane& cp : doc.m_cuttingPlanes)
        if (cp.m_bDefined && cp.m_normal.Dot(p - cp.m_point) < 0.0f) {
          kept = 0;
          break;
        }
    }
  }
  return kept == 0;
}

void ComputePreopSurface(CRZBasicFrameworkDoc& doc) {
  ShapeAnalyzer& a = doc.m_analyzer;
  SegmentScanData& s = a.m_scan;
  const bool cast = CastPreopRays(doc);
  if (s.m_pKeptMask) {
    // A grid of another shape, or of fewer rows, must not keep the cells of
    // an earlier pass.
    std::memset(s.m_pKeptMask.get(), 0, SCAN_GRID_CELLS);
  }
  if (!s.m_pHits) {
    a.m_bSurfaceDone = true; // no buffers: the cut area stays as it was
    return;
  }
  if (!cast) {
    s.m_cutArea = 0.0f;
    a.m_bSurfaceDone = true;
    doc.MarkViewChanged();
    return;
  }
  const float M = doc.m_pMandibleVolume->m_maxExtent;
  const float band = doc.m_mandiblePlane.m_scanRange / M;
  const int W = s.m_gridWidth, H = s.m_gridHeight;
  int minColumn = INT_MAX, maxColumn = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int64_t cell = x + static_cast<int64_t>(y) * W;
      if (s.m_pHits[cell].w < 0) {
        s.m_pKeptMask[cell] = 0;
        continue;
      }
      if (MarkPreopHit(doc, x, y, band, s.m_pHits[cell])) continue;
      s.m_maxRow = std::max(s.m_maxRow, y);
      minColumn = std::min(minColumn, x);
      maxColumn = std::max(maxColumn, x);
    }
  float area = 0.0f;
  // Blocks span rows i and i + 1 and reach the highest kept row; rows above
  // this pass's kept rows (m_maxRow is never lowered) hold no kept cell.
  // They span columns j and j + 1 likewise and reach the last kept column,
  // as the reconstructed area's blocks do: a surface rebuilt whole recovers
  // all of its cut area.
  const int topRow = std::min(s.m_maxRow, H - 1);
  for (int i = 0; i <= topRow - 1; ++i)
    for (int j = minColumn; j <= maxColumn - 1; ++j)
      area += MaskedBlockArea(s.m_pHits.get(), s.m_pKeptMask.get(), W, i, j);
  s.m_cutArea = area * M * M;
  a.m_bSurfaceDone = true;
  doc.MarkViewChanged();
}
