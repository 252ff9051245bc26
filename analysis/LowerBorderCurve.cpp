#include "analysis/LowerBorderCurve.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/AnalysisSettings.h"
#include "analysis/SurfPosCasting.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace {

constexpr float kBandMm = 20.0f; // height of a span grid above the plane
constexpr int kSpanCount = 3;

Vector3f ProjectOntoPlane(const Vector3f& p, const Vector3f& n, const Vector3f& c) { return p - n * n.Dot(p - c); }

Vector3f NormalizedOrZero(Vector3f v) {
  v.Normalize();
  return v;
}

// Point of the line through a and b that lies on the plane through anchor
// with normal dir; false when the line is parallel to that plane.
bool LinePlanePoint(const Vector3f& a, const Vector3f& b, const Vector3f& anchor, const Vector3f& dir,
                    Vector3f& point) {
  const Vector3f d = b - a;
  const float denom = dir.Dot(d);
  if (denom == 0.0f || !std::isfinite(denom)) return false;
  const float t = dir.Dot(anchor - a) / denom;
  if (!std::isfinite(t)) return false;
  point = a + d * t;
  return true;
}

void SmoothCurve(std::vector<Vector3f>& curve) {
  if (curve.size() < 3) return;
  for (int pass = 0; pass < 5; ++pass) {
    const std::vector<Vector3f> p = curve;
    for (size_t k = 1; k + 1 < p.size(); ++k) curve[k] = p[k - 1] * 0.25f + p[k] * 0.5f + p[k + 1] * 0.25f;
  }
}

// Samples every w model units along the polyline q, the first at q[0]; a
// step that passes a segment's end emits nothing, and the walk carries its
// position on so that the samples keep the spacing w along the curve. At
// most SCAN_GRID_CELLS samples (no grid could hold more columns).
void ResampleCurve(const std::vector<Vector3f>& q, const Vector3f& n, const Vector3f& reference, float w,
                   std::vector<CurveSample>& samples) {
  samples.clear();
  const Vector3f firstNormal = NormalizedOrZero((q[1] - q[0]).Cross(n));
  const float s = (q[0] - reference).Dot(firstNormal) < 0.0f ? -1.0f : 1.0f;
  samples.push_back(CurveSample{q[0], firstNormal * s});
  const size_t m = q.size();
  size_t j = 0;
  float a = 0.0f;
  while (j + 1 < m && samples.size() < static_cast<size_t>(SCAN_GRID_CELLS)) {
    a += w;
    const Vector3f seg = q[j + 1] - q[j];
    const float len = seg.Length();
    if (a < len) {
      const Vector3f u = seg / len;
      samples.push_back(CurveSample{q[j] + u * a, u.Cross(n) * s});
    } else {
      a = a - len - w; // the next step lands where this one would have, on the next segment
      ++j;
    }
  }
  const std::vector<CurveSample> copy = samples;
  for (size_t k = 1; k + 1 < copy.size(); ++k)
    samples[k].m_normal = copy[k - 1].m_normal * 0.25f + copy[k].m_normal * 0.5f + copy[k + 1].m_normal * 0.25f;
}

} // namespace

void ComputeLowerBorderCurve(CRZBasicFrameworkDoc& doc) {
  MandiblePlane& plane = doc.m_mandiblePlane;
  if (!plane.m_bDefined || plane.m_points.size() < 4 || !IsCastable(doc.m_pMandibleVolume.get())) return;
  // The curve of the plane as the profile holds it, which a reopened profile
  // computes too.
  plane.KeepStoredPrecision();
  ShapeAnalyzer& a = doc.m_analyzer;
  a.m_bCurveReady = false;
  a.m_borderCurve.clear();
  for (int i = 0; i < kSpanCount; ++i) {
    SegmentScanData& r = doc.m_spanScans[i];
    if (!r.m_pHits || !r.m_pKeptMask) {
      // Both or neither: a span never runs on half its buffers.
      auto hits = AllocScanArray<cuVector3f>(SCAN_GRID_CELLS);
      auto kept = AllocScanArray<uint8_t>(SCAN_GRID_CELLS);
      if (hits && kept) {
        r.m_pHits = std::move(hits);
        r.m_pKeptMask = std::move(kept);
      }
    }
    if (r.m_pHits && r.m_pKeptMask) ScanBorderSpan(doc, i);
  }
  SmoothCurve(a.m_borderCurve);
  a.m_curveSamples.clear();
  doc.MarkViewChanged();
  if (a.m_borderCurve.size() < 2) return; // no direction to give the first normal: not ready
  const float w = ReadSamplingLength() / doc.m_pMandibleVolume->m_maxExtent;
  ResampleCurve(a.m_borderCurve, plane.m_normal, doc.m_mandibleBoxCentre, w, a.m_curveSamples);
  a.m_bCurveReady = true;
}

bool ScanBorderSpan(CRZBasicFrameworkDoc& doc, int span) {
  const MandiblePlane& plane = doc.m_mandiblePlane;
  if (span < 0 || span >= kSpanCount || plane.m_points.size() != 4 || !IsCastable(doc.m_pMandibleVolume.get()))
    return false;
  SegmentScanData& r = doc.m_spanScans[span];
  if (!r.m_pHits || !r.m_pKeptMask) return false;
  const float M = doc.m_pMandibleVolume->m_maxExtent;
  const Vector3f n = plane.m_normal;
  const Vector3f c = plane.m_centre;
  const Vector3f R = doc.m_mandibleBoxCentre;
  Vector3f P[4];
  for (int k = 0; k < 4; ++k) P[k] = ProjectOntoPlane(plane.m_points[static_cast<size_t>(k)], n, c);
  const Vector3f A[4] = {P[1] + (P[0] - P[1]) * 2.0f, P[1], P[2], P[2] + (P[3] - P[2]) * 2.0f};
  const Vector3f S = A[span];
  const Vector3f E = A[span + 1];

  const float length = (E - S).Length() * M;
  if (!std::isfinite(length) || length >= static_cast<float>(SCAN_GRID_CELLS / SPAN_GRID_ROWS)) {
    // Too many columns for the span's buffers: the span is not scanned.
    r.m_spanSamples.clear();
    r.m_nSamples = 0;
    r.m_gridWidth = 0;
    r.m_gridHeight = 0;
    r.m_pRayOut.reset();
    return false;
  }
  r.m_spanSamples.clear();
  r.m_spanLength = length;
  r.m_sampleSpacing = 1.0f;
  const int ns = static_cast<int>(length) + 1;
  r.m_nSamples = ns;
  for (int k = 0; k < ns; ++k) {
    const float t = ns > 1 ? static_cast<float>(k) / static_cast<float>(ns - 1) : 0.0f;
    r.m_spanSamples.push_back(S * (1.0f - t) + E * t);
  }

  r.m_planeNormal = n;
  const Vector3f first = r.m_spanSamples.front();
  const Vector3f last = r.m_spanSamples.back();
  const Vector3f d = last - first;
  Vector3f outward = d.Cross(n);
  if (((first + last) / 2.0f - R).Dot(outward) < 0.0f) outward = -outward;
  r.m_outward = NormalizedOrZero(outward);

  const Vector3f dS = NormalizedOrZero(span == 0 ? d : A[span + 1] - A[span - 1]);
  const Vector3f dE = NormalizedOrZero(span == 2 ? d : A[span + 2] - A[span]);

  const float b = kBandMm / M;
  const Vector3f raisedS = S + n * b;
  const Vector3f raisedE = E + n * b;
  LinePlanePoint(raisedE, raisedS, S, dS, r.m_corner[0]);
  LinePlanePoint(raisedE, raisedS, E, dE, r.m_corner[1]);
  LinePlanePoint(E, S, S, dS, r.m_corner[2]);
  LinePlanePoint(E, S, E, dE, r.m_corner[3]);

  Vector3f rS = n.Cross(dS);
  if (rS.Dot(r.m_outward) < 0.0f) rS = -rS;
  Vector3f rE = n.Cross(dE);
  if (rE.Dot(r.m_outward) < 0.0f) rE = -rE;
  rS = NormalizedOrZero(rS);
  rE = NormalizedOrZero(rE);
  r.m_rayDir[0] = rS;
  r.m_rayDir[1] = rE;
  r.m_rayDir[2] = rS;
  r.m_rayDir[3] = rE;

  r.m_pRayOut = AllocScanArray<cuVector3f>(static_cast<size_t>(ns) * SPAN_GRID_ROWS);
  if (!r.m_pRayOut) {
    r.m_gridWidth = 0;
    r.m_gridHeight = 0;
    return false;
  }
  CastSpanRays(doc, n, S, dS, E, dE, rS, rE, ns, SPAN_GRID_ROWS, span);

  const int W = ns;
  for (int row = 0; row < SPAN_GRID_ROWS; ++row)
    for (int k = 0; k < W; ++k) MarkSpanHit(doc, span, k + row * W, r.m_pHits[k + row * W]);

  // Span 0's last column lies on the anchor where span 1 begins.
  const int columns = span == 0 ? W - 1 : W;
  for (int k = 0; k < columns; ++k) {
    Vector3f sum;
    int count = 0;
    for (int row = 0; row < SPAN_GRID_ROWS; ++row) {
      const int cell = k + row * W;
      if (r.m_pKeptMask[cell] != 1) continue;
      sum += FromCu(r.m_pHits[cell]);
      ++count;
    }
    if (count > 0) doc.m_analyzer.m_borderCurve.push_back(ProjectOntoPlane(sum / static_cast<float>(count), n, c));
  }
  return true;
}

bool CastSpanRays(CRZBasicFrameworkDoc& doc, const Vector3f& planeNormal, const Vector3f& start,
                  const Vector3f& startDir, const Vector3f& end, const Vector3f& endDir, const Vector3f& rayStart,
                  const Vector3f& rayEnd, int W, int H, int span) {
  (void)planeNormal;
  (void)start;
  (void)startDir;
  (void)end;
  (void)endDir;
  SegmentScanData& r = doc.m_spanScans[span];
  const CTVolume& man = *doc.m_pMandibleVolume;
  const float fibulaMax = doc.m_pFibulaVolume ? doc.m_pFibulaVolume->m_maxExtent : 0.0f;
  const projectionParam param = MakeProjectionParam(man, 1.0f, man.m_maxExtent, fibulaMax);
  const cuVector3f corners[4] = {ToCu(r.m_corner[0]), ToCu(r.m_corner[1]), ToCu(r.m_corner[2]), ToCu(r.m_corner[3])};
  const Matrix4x4 identity;
  GetSurfPosFace2(man.m_pVoxels.get(), man.m_pLut.get(), corners, ToCu(rayStart), ToCu(rayEnd), W, H, param,
                  r.m_pRayOut.get(), 1, identity.m_val);
  std::memcpy(r.m_pHits.get(), r.m_pRayOut.get(), sizeof(cuVector3f) * static_cast<size_t>(W) * H);
  r.m_gridWidth = W;
  r.m_gridHeight = H;
  return true;
}

bool MarkSpanHit(CRZBasicFrameworkDoc& doc, int span, int cell, const cuVector3f& hit) {
  const bool miss = hit.x == SURFPOS_MISS_COORD && hit.y == SURFPOS_MISS_COORD && hit.z == SURFPOS_MISS_COORD;
  doc.m_spanScans[span].m_pKeptMask[cell] = miss ? 0 : 1;
  return miss;
}
