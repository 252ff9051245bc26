#include "analysis/AutoSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/AnalysisSettings.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/PerfCounter.h"

namespace {

constexpr int kTrials = 4;
constexpr int kNoDecision = -1;
// Shorter directions are taken for none: an end normal parallel to the
// lower-border plane's normal has no direction along that plane.
constexpr float kMinDirectionLength = 1e-6f;
// A mean error of exactly 0 (a perfect match) would make 1 / mean infinite.
constexpr float kMinMeanErrorMm = 1e-6f;

constexpr float kLowestScore = std::numeric_limits<float>::lowest();

// The searched end while it is still the selected one, else null.
SegmentPlane* SearchedEnd(CRZBasicFrameworkDoc& doc) {
  const ShapeAnalyzer& a = doc.m_analyzer;
  if (doc.m_selectedSegment != a.m_searchSegment || doc.m_selectedSegmentEnd != a.m_searchEnd) return nullptr;
  return doc.GetSelectedSegmentEnd();
}

bool HasValidCell(const SegmentScanData& scan) {
  if (!scan.m_pValidMask || scan.m_gridWidth <= 0 || scan.m_gridHeight <= 0) return false;
  const uint8_t* mask = scan.m_pValidMask.get();
  const size_t cells = static_cast<size_t>(scan.m_gridWidth) * static_cast<size_t>(scan.m_gridHeight);
  return std::any_of(mask, mask + cells, [](uint8_t v) { return v != 0; });
}

void RequestRefresh(CRZBasicFrameworkDoc& doc) {
  doc.m_lastEditTime = platform::PerfCounter();
  doc.m_bErrorRefreshPending = true;
  doc.MarkViewChanged();
}

// Trial k's move from the base: 0 outward and 2 inward along the
// lower-border plane (across the end normal, the segment's outward side
// deciding), 1 down and 3 up along the plane's normal. Zero when the trial
// has no direction or no length.
Vector3f TrialMove(const CRZBasicFrameworkDoc& doc, const SegmentPlane& e, int k) {
  const ShapeAnalyzer& a = doc.m_analyzer;
  Vector3f n = doc.m_mandiblePlane.m_normal;
  n.Normalize();
  Vector3f dir;
  if (k == 1 || k == 3) {
    dir = k == 1 ? -n : n;
  } else {
    dir = n.Cross(e.m_normal);
    const float side = e.m_pSegment ? dir.Dot(e.m_pSegment->m_outward) : 0.0f;
    if ((k == 0 && side < 0.0f) || (k == 2 && side > 0.0f)) dir = -dir;
  }
  const float length = dir.Length();
  const float maxExtent = doc.m_pMandibleVolume ? doc.m_pMandibleVolume->m_maxExtent : 0.0f;
  if (!(length >= kMinDirectionLength) || !(maxExtent > 0.0f)) return Vector3f();
  const Vector3f move = dir * (a.m_samplingMm / maxExtent / length);
  if (!std::isfinite(move.x) || !std::isfinite(move.y) || !std::isfinite(move.z)) return Vector3f();
  return move;
}

// Puts the end at the search base plus move, with its linked neighbour end
// on it, and recomputes the plan. The end's current point and normal are
// set to the base too: the linked end takes its base from them.
void PlaceFromBase(CRZBasicFrameworkDoc& doc, SegmentPlane& e, const Vector3f& move) {
  const ShapeAnalyzer& a = doc.m_analyzer;
  e.m_initialPoint = e.m_point = a.m_basePlanePoint;
  e.m_initialNormal = e.m_normal = a.m_basePlaneNormal;
  Matrix4x4& entry = e.HistoryEntry(doc.m_historyIndex);
  entry.SetIdentity();
  e.m_matrix = entry;
  e.m_matrix.m_val[3] += move.x;
  e.m_matrix.m_val[7] += move.y;
  e.m_matrix.m_val[11] += move.z;
  e.SyncLinkedPlane();
  doc.UpdateSegmentPlacement();
  RequestRefresh(doc);
}

void Stop(CRZBasicFrameworkDoc& doc, bool& redraw) {
  doc.m_analyzer.m_bAutoSearchRunning = false;
  doc.MarkViewChanged();
  redraw = true;
}

} // namespace

void StartAutoSearch(CRZBasicFrameworkDoc& doc) {
  ShapeAnalyzer& a = doc.m_analyzer;
  const SegmentPlane* e = doc.GetSelectedSegmentEnd();
  if (!e) return;
  a.m_basePlanePoint = e->m_point;
  a.m_basePlaneNormal = e->m_normal;
  a.m_searchSegment = doc.m_selectedSegment;
  a.m_searchEnd = doc.m_selectedSegmentEnd;
  a.m_searchStep = 0;
  a.m_candidateIndex = 0;
  for (SearchCandidate& c : a.m_candidates) c.m_move = Vector3f();
  a.m_pendingCandidate = -1;
  // A trial left applied by an interrupted search would pass for the new
  // search's first trial, which would then never be applied.
  a.m_appliedCandidate = -1;
  a.m_decision = kNoDecision;
  const bool enabled = ReadAutoSearchSettings(a);
  a.m_bAutoSearchRunning = enabled;
  // The base is scored by the next pass: ask for one even when no edit did.
  if (enabled) RequestRefresh(doc);
}

SearchCandidate ScoreShapeErrorResult(const CRZBasicFrameworkDoc& doc, int segment) {
  const ShapeAnalyzer& a = doc.m_analyzer;
  const SegmentScanData& scan = a.m_scan;
  SearchCandidate r;
  r.m_areaRatio = scan.m_cutArea > 0.0f ? scan.m_reconArea / scan.m_cutArea : 0.0f;
  r.m_meanError = scan.m_meanError;
  const float segmentMax = segment >= 0 && segment < SEGMENT_SLOTS ? doc.m_segmentScans[segment].m_maxError : 0.0f;
  r.m_exsert = segmentMax < a.m_exsertLimit ? 0.0f : segmentMax;
  const float total = scan.m_maxError < a.m_exsertLimit ? 0.0f : scan.m_maxError;
  if (!HasValidCell(scan)) {
    r.m_score = kLowestScore;
    return r;
  }
  const double score = double{a.m_weightB} * r.m_areaRatio +
                       double{a.m_weightA} / std::max(r.m_meanError, kMinMeanErrorMm) -
                       double{a.m_weightC} * (double{total} + r.m_exsert);
  if (std::isnan(score))
    r.m_score = kLowestScore;
  else
    r.m_score = static_cast<float>(std::clamp(score, double{kLowestScore}, double{std::numeric_limits<float>::max()}));
  return r;
}

void RecordSearchResult(CRZBasicFrameworkDoc& doc, const SearchCandidate& result) {
  ShapeAnalyzer& a = doc.m_analyzer;
  auto take = [&result](SearchCandidate& c) {
    c.m_score = result.m_score;
    c.m_meanError = result.m_meanError;
    c.m_exsert = result.m_exsert;
    c.m_areaRatio = result.m_areaRatio;
  };
  if (a.m_searchStep == 0 && a.m_candidateIndex == 0 && a.m_candidates[0].m_move.Length() == 0.0f)
    take(a.m_baseCandidate);
  // The pending trial is not applied yet: this result is not its.
  if (a.m_pendingCandidate >= 0 && a.m_appliedCandidate != a.m_pendingCandidate) return;
  if (a.m_candidateIndex < 0 || a.m_candidateIndex >= kTrials) a.m_candidateIndex = 0;
  SearchCandidate& c = a.m_candidates[a.m_candidateIndex];
  if (c.m_move.Length() > 0.0f) {
    take(c);
    if (++a.m_candidateIndex == kTrials) {
      a.m_candidateIndex = 0;
      // Strictly greater wins: ties keep the base, then the lower index.
      int best = AUTOSEARCH_NO_IMPROVEMENT;
      float bestScore = a.m_baseCandidate.m_score;
      for (int k = 0; k < kTrials; ++k)
        if (a.m_candidates[k].m_score > bestScore) {
          best = k;
          bestScore = a.m_candidates[k].m_score;
        }
      a.m_decision = a.m_lastDecision = best;
      if (++a.m_searchStep >= a.m_targetSearchStep) return;
    }
  }
  a.m_pendingCandidate = a.m_candidateIndex;
}

void ScoreAutoSearch(CRZBasicFrameworkDoc& doc) {
  ShapeAnalyzer& a = doc.m_analyzer;
  if (!a.m_bAutoSearchRunning) return;
  if (!SearchedEnd(doc)) {
    a.m_bAutoSearchRunning = false;
    return;
  }
  RecordSearchResult(doc, ScoreShapeErrorResult(doc, doc.m_segments[static_cast<size_t>(a.m_searchSegment)].m_index));
}

void StepAutoSearch(CRZBasicFrameworkDoc& doc, bool& redraw) {
  ShapeAnalyzer& a = doc.m_analyzer;
  redraw = a.m_bDrawDetail;
  if (!a.m_bAutoSearchRunning) return;
  SegmentPlane* e = SearchedEnd(doc);
  if (!e) {
    Stop(doc, redraw);
    return;
  }

  // A trial that cannot move the end would never be scored: the search ends
  // at its base (after a decision waiting now, the new base).
  bool stopAtBase = false;
  if (a.m_pendingCandidate >= 0 && a.m_pendingCandidate != a.m_appliedCandidate) {
    const int k = std::clamp(a.m_candidateIndex, 0, kTrials - 1);
    const Vector3f move = TrialMove(doc, *e, k);
    if (move.Length() == 0.0f) {
      stopAtBase = true;
    } else {
      a.m_candidates[k].m_move = move;
      PlaceFromBase(doc, *e, move);
      a.m_appliedCandidate = a.m_pendingCandidate;
      if (!a.m_bDrawDetail) redraw = false;
    }
  }

  const int d = a.m_decision;
  if (d == kNoDecision && !stopAtBase) return;
  if (d < 0 || d >= kTrials) {
    // No improvement (or no trial possible): back to the base exactly.
    PlaceFromBase(doc, *e, Vector3f());
    Stop(doc, redraw);
    return;
  }
  a.m_decision = kNoDecision;
  PlaceFromBase(doc, *e, a.m_candidates[d].m_move);
  a.m_basePlanePoint = e->m_point;
  a.m_basePlaneNormal = e->m_normal;
  const Vector3f baseMove = a.m_baseCandidate.m_move;
  a.m_baseCandidate = a.m_candidates[d];
  a.m_baseCandidate.m_move = baseMove;
  if (a.m_searchStep >= a.m_targetSearchStep || stopAtBase) a.m_bAutoSearchRunning = false;
  redraw = true;
}
