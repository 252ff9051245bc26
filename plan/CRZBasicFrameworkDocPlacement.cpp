// The document's segment plan: arranging the fibula segments from the picked
// joints, recomputing their placement after every edit, committing a step,
// and fitting an end plane to a cutting plane.
#include <algorithm>
#include <cmath>

#include "core/Matrix3x3.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"
#include "plan/StoredPrecision.h"
#include "platform/PerfCounter.h"

namespace {

const char* const kNoPlaneToFit = "近傍にフィットできる切断面が定義されていません。";

// Slice arithmetic stays far inside int however large a distance or matrix
// element is: anything beyond this is off the fibula anyway.
constexpr float kSliceLimit = 16777216.0f;

// trunc(v) as a slice count, clamped (NaN counts as far off the fibula).
int TruncSlices(float v) {
  if (!(v > -kSliceLimit)) return -static_cast<int>(kSliceLimit);
  if (!(v < kSliceLimit)) return static_cast<int>(kSliceLimit);
  return static_cast<int>(v);
}

// A fitted end moves along its segment axis into the cutting plane; an axis
// (almost) in the plane never meets it, so such a plane cannot take the end.
constexpr float kMinAxisAcrossPlane = 1e-6f;

} // namespace

CuttingPlane* CRZBasicFrameworkDoc::GetSelectedCuttingPlane() {
  if (m_selectedCuttingPlane < 0 || static_cast<size_t>(m_selectedCuttingPlane) >= m_cuttingPlanes.size())
    return nullptr;
  return &m_cuttingPlanes[static_cast<size_t>(m_selectedCuttingPlane)];
}

Matrix4x4& CRZBasicFrameworkDoc::CutHistoryEntry(int cut) {
  cut = std::clamp(cut, 0, MAX_CUT_POINTS - 1);
  return HistoryEntryAt(m_cutMatrixHistory[cut], m_historyIndex);
}

int CRZBasicFrameworkDoc::SlicesFromMm(float mm) const {
  if (!m_pFibulaVolume || !(m_pFibulaVolume->m_physExtent.z > 0.0f)) return 0;
  return TruncSlices(static_cast<float>(m_pFibulaVolume->m_nz) * mm / m_pFibulaVolume->m_physExtent.z);
}

int CRZBasicFrameworkDoc::ShiftSlices(int segment) const {
  if (!m_pFibulaVolume) return 0;
  return TruncSlices(static_cast<float>(m_pFibulaVolume->m_nz) * m_cutMatrices[2 * segment].m_val[11]);
}

int CRZBasicFrameworkDoc::PlacedSegmentCount() const {
  const int n = std::min({m_segmentCount, static_cast<int>(m_segments.size()), MAX_CUT_POINTS / 2});
  return std::max(n, 0);
}

bool CRZBasicFrameworkDoc::IsSliceOnFibula(int64_t slice) const {
  if (!m_pFibulaCentreLine || !m_pFibulaVolume) return false;
  return slice >= m_firstFibulaSlice && slice <= m_lastFibulaSlice && slice >= 0 && slice < m_pFibulaVolume->m_nz;
}

bool CRZBasicFrameworkDoc::FindSegmentEnd(int start, float length, int& found) const {
  const Vector3f* centre = m_pFibulaCentreLine.get();
  const int end = std::min(m_lastFibulaSlice, m_pFibulaVolume->m_nz);
  for (int i = start; i < end; ++i) {
    if ((centre[i] - centre[start]).Length() > length) {
      found = i;
      return true;
    }
  }
  return false;
}

void CRZBasicFrameworkDoc::RecomputeEndPlanes(int n) {
  for (int s = 0; s < n; ++s) {
    for (SegmentPlane& e : m_segments[static_cast<size_t>(s)].m_endPlanes) {
      const float* m = e.m_matrix.m_val;
      e.m_point = e.m_initialPoint + Vector3f(m[3], m[7], m[11]);
      Matrix3x3 block;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) block.m_val[3 * i + j] = m[4 * i + j];
      Matrix3x3 inverse = block;
      inverse.Invert(); // a singular block is applied as it is
      e.m_normal = inverse.Apply(e.m_initialNormal);
    }
  }
}

bool CRZBasicFrameworkDoc::ComputeCutPoints(int n, Vector3f* cuts, int* starts, int* ends) const {
  if (!m_pFibulaCentreLine || !m_pFibulaVolume) return false;
  const Vector3f* centre = m_pFibulaCentreLine.get();
  const float gaps[3] = {m_firstSegmentOffset, m_secondSegmentGap, m_thirdSegmentGap};
  int64_t base = m_firstFibulaSlice;
  for (int s = 0; s < n; ++s) {
    const float length = GetSegmentAxis(m_segments[static_cast<size_t>(s)].m_endPlanes).Length();
    const int64_t start = int64_t{ShiftSlices(s)} + base + SlicesFromMm(gaps[s]);
    if (!IsSliceOnFibula(start)) return false;
    const int first = static_cast<int>(start);
    int found = first;
    // A segment longer than the fibula beyond its start would be cut off it.
    if (!FindSegmentEnd(first, length, found)) return false;
    cuts[2 * s] = centre[first];
    cuts[2 * s + 1] = cuts[2 * s] + Normalized(centre[found] - cuts[2 * s]) * length;
    if (starts) starts[s] = first;
    if (ends) ends[s] = found;
    base = found;
  }
  return true;
}

bool CRZBasicFrameworkDoc::CutFirstArrangement(int n, const float* lengths, int* starts, int* ends) const {
  const float gaps[3] = {m_firstSegmentOffset, m_secondSegmentGap, m_thirdSegmentGap};
  int64_t e = m_firstFibulaSlice;
  for (int s = 0; s < n; ++s) {
    e += SlicesFromMm(gaps[s]);
    if (!IsSliceOnFibula(e)) return false;
    const int start = static_cast<int>(e);
    int found = start;
    if (!FindSegmentEnd(start, lengths[s], found)) return false;
    starts[s] = start;
    ends[s] = found;
    e = found;
  }
  return true;
}

bool CRZBasicFrameworkDoc::HasRoomForLastSegment() const {
  const int n = m_segmentCount;
  if ((n != 2 && n != 3) || m_mandibleRefPointCount < n || !m_pFibulaCentreLine || !m_pFibulaVolume) return false;
  // A last segment of length 0 ends at the first slice whose centre point
  // differs from its start's: where it fits, one a little longer fits too.
  float lengths[3] = {};
  for (int s = 0; s + 1 < n; ++s) lengths[s] = (m_mandibleRefPoints[s + 1] - m_mandibleRefPoints[s]).Length();
  int starts[3], ends[3];
  return CutFirstArrangement(n, lengths, starts, ends);
}

bool CRZBasicFrameworkDoc::ArrangeSegments() {
  const int n = m_segmentCount;
  if ((n != 2 && n != 3) || m_mandibleRefPointCount < n + 1 || !m_pFibulaCentreLine || !m_pFibulaVolume) return false;
  const Vector3f* p = m_mandibleRefPoints;
  const Vector3f* centre = m_pFibulaCentreLine.get();

  // Joint normals: the outer joints take their segment's direction, an inner
  // joint the chord between its two neighbours.
  Vector3f normals[MAX_JOINTS];
  normals[0] = Normalized(p[1] - p[0]);
  normals[1] = Normalized(p[2] - p[0]);
  if (n == 2) {
    normals[2] = Normalized(p[2] - p[1]);
  } else {
    normals[2] = Normalized(p[3] - p[1]);
    normals[3] = Normalized(p[3] - p[2]);
  }

  // Cuts on the centre line: segment 0 from slices(offset) after the first
  // slice, each later one slices(gap) after the previous segment's end.
  Vector3f cuts[MAX_CUT_POINTS], dirs[MAX_CUT_POINTS], axes[3];
  for (int k = 0; k < MAX_CUT_POINTS; ++k) {
    cuts[k] = m_cutPoints[k];
    dirs[k] = m_cutNormals[k];
  }
  float lengths[3];
  for (int s = 0; s < n; ++s) lengths[s] = (p[s + 1] - p[s]).Length();
  int starts[3], ends[3];
  if (!CutFirstArrangement(n, lengths, starts, ends)) return false;
  for (int s = 0; s < n; ++s) {
    cuts[2 * s] = centre[starts[s]];
    cuts[2 * s + 1] = centre[ends[s]];
    axes[s] = Normalized(cuts[2 * s + 1] - cuts[2 * s]);
  }

  // Cut normals: the segment's own end takes its fibula direction, the end
  // at an inner joint that direction turned as the joint normal turns
  // against the segment's mandible direction.
  dirs[0] = axes[0];
  dirs[1] = RotateFromTo(normals[0], normals[1], axes[0]);
  if (n == 2) {
    dirs[3] = axes[1];
    dirs[2] = RotateFromTo(normals[2], normals[1], axes[1]);
  } else {
    const float t = std::acos(std::clamp(normals[1].Dot(normals[2]), -1.0f, 1.0f));
    const Vector3f turned = RotateFromTo(normals[1], normals[2], axes[1]);
    Matrix3x3 half;
    half.SetRotation(-90.0f * t / 3.1415f, -TurnAxis(normals[1], normals[2]));
    dirs[2] = half.Apply(axes[1]);
    dirs[3] = half.Apply(turned);
    dirs[5] = axes[2];
    dirs[4] = RotateFromTo(normals[3], normals[2], axes[2]);
  }

  // The plan takes the arrangement over.
  m_segments.assign(static_cast<size_t>(n), FibulaSegment(this));
  for (int k = 0; k < MAX_CUT_POINTS; ++k) {
    m_cutPoints[k] = cuts[k];
    m_cutNormals[k] = dirs[k];
  }
  m_cutPointCount = 2 * n;
  for (int k = 0; k <= n; ++k) {
    m_mandibleRefNormals[k] = normals[k];
    m_mandibleRefPlanePoints[k] = p[k];
  }
  // Histories start over with the index: one identity entry each (all six
  // cuts, so the fibula view finds an entry for any cut).
  for (int j = 0; j < MAX_CUT_POINTS; ++j) {
    m_cutMatrices[j].SetIdentity();
    m_cutMatrixHistory[j].assign(1, Matrix4x4());
  }
  m_historyIndex = 0;
  for (int s = 0; s < n; ++s) {
    FibulaSegment& segment = m_segments[static_cast<size_t>(s)];
    segment.m_index = s;
    segment.m_rotateAngle = 0.0f;
    for (int k = 0; k < 2; ++k) {
      SegmentPlane& end = segment.m_endPlanes[static_cast<size_t>(k)];
      end.m_point = end.m_initialPoint = p[s + k];
      end.m_normal = end.m_initialNormal = normals[s + k];
      end.m_initialRefPoint = cuts[2 * s + k];
      end.m_initialRefNormal = dirs[2 * s + k];
      end.m_pSegment = &segment;
    }
    if (s > 0) {
      SegmentPlane& previousEnd = m_segments[static_cast<size_t>(s - 1)].m_endPlanes[1];
      previousEnd.m_linkedSegment = s;
      previousEnd.m_linkedEnd = 0;
      segment.m_endPlanes[0].m_linkedSegment = s - 1;
      segment.m_endPlanes[0].m_linkedEnd = 1;
    }
  }
  m_bSegmentsArranged = true;
  m_placementSnapshot.Capture(*this);
  MarkViewChanged();
  return true;
}

bool CRZBasicFrameworkDoc::UpdateSegmentPlacement() {
  if (m_segments.empty()) return false;
  const int n = PlacedSegmentCount();
  // The edited ends and rolls as the profile holds them: the plan on screen
  // is then the plan a reopened profile gives, figures and all.
  for (int s = 0; s < n; ++s) {
    FibulaSegment& segment = m_segments[static_cast<size_t>(s)];
    segment.m_rotateAngle = AsStoredFloat3(segment.m_rotateAngle);
    for (SegmentPlane& e : segment.m_endPlanes) {
      e.m_initialPoint = AsStoredVector(e.m_initialPoint);
      e.m_initialNormal = AsStoredNormal(e.m_initialNormal);
      e.m_matrix = AsStoredMatrix(e.m_matrix);
    }
  }
  // An edit matrix that is no rotation would give its end a normal of any
  // length, zero for a singular one, and one that moves the end far outside
  // the case a point: neither could the profile take back.
  for (int s = 0; s < n; ++s)
    for (const SegmentPlane& e : m_segments[static_cast<size_t>(s)].m_endPlanes)
      if (!e.HasUsableMatrix()) {
        if (m_placementSnapshot.Restore(*this)) RecomputeEndPlanes(n);
        return false;
      }
  RecomputeEndPlanes(n);

  const bool onFibula = m_segmentCount == 2 || m_segmentCount == 3;
  Vector3f cuts[MAX_CUT_POINTS];
  std::copy(m_cutPoints, m_cutPoints + MAX_CUT_POINTS, cuts);
  if (onFibula && !ComputeCutPoints(n, cuts, nullptr, nullptr)) {
    // Refused as a whole: the edit that asked for it is undone.
    if (m_placementSnapshot.Restore(*this)) RecomputeEndPlanes(n);
    return false;
  }
  std::copy(cuts, cuts + MAX_CUT_POINTS, m_cutPoints);

  // Each segment model goes from its rest place on the fibula onto the
  // mandible: its start cut onto end 0, the fibula direction onto the
  // mandible axis, then the segment's roll about that axis. Models that could
  // not be read again keep their place rather than being moved twice.
  if (onFibula && LoadSegmentModels(m_modelFilePath)) {
    for (int s = 0; s < n; ++s) {
      TetraModel* model = m_pModels[2 + s].get();
      if (!model) continue;
      const FibulaSegment& segment = m_segments[static_cast<size_t>(s)];
      const Vector3f start = segment.m_endPlanes[0].m_point;
      const Vector3f t = start - m_cutPoints[2 * s];
      const Vector3f a = Normalized(GetSegmentAxis(segment.m_endPlanes));
      const Vector3f b = Normalized(m_cutPoints[2 * s + 1] - m_cutPoints[2 * s]);
      for (MeshVertex& v : model->m_pVertices) v.m_pos += t;
      model->m_boxCenter = start;
      model->Rotate(TurnAngleDeg(a, b), TurnAxis(a, b));
      model->Rotate(segment.m_rotateAngle, a);
    }
  }

  Matrix3x3 rotation;
  for (int s = 0; s < n; ++s) m_analyzer.UpdateSegmentMatrix(s, rotation);
  for (int s = 0; s < n; ++s)
    for (int k = 0; k < 2; ++k)
      m_cutNormals[2 * s + k] = m_segmentMatrices[s].TransformDirection(
          m_segments[static_cast<size_t>(s)].m_endPlanes[static_cast<size_t>(k)].m_normal);
  // The ends' points and normals as the reader keeps them after it has
  // recomputed them: their stored text. (The cut points are recomputed
  // before every use.)
  for (int s = 0; s < n; ++s)
    for (SegmentPlane& e : m_segments[static_cast<size_t>(s)].m_endPlanes) {
      KeepStored(e.m_point, AsStoredVector(e.m_point));
      KeepStored(e.m_normal, AsStoredVector(e.m_normal));
    }

  m_lastEditTime = platform::PerfCounter();
  m_bErrorRefreshPending = true;
  MarkViewChanged();
  m_perfFrequency = platform::PerfFrequency();
  StartAnalysisWorker();
  m_placementSnapshot.Capture(*this);
  return true;
}

void CRZBasicFrameworkDoc::CommitPlanStep() {
  if (m_segments.empty()) return;
  // The history lists have exactly one entry per step up to the current one
  // before the new step is appended.
  const int index = std::max(m_historyIndex, 0);
  auto append = [index](std::vector<Matrix4x4>& history, const Matrix4x4& m) {
    HistoryEntryAt(history, index);
    history.resize(static_cast<size_t>(index) + 1);
    history.push_back(m);
  };
  for (FibulaSegment& segment : m_segments)
    for (SegmentPlane& end : segment.m_endPlanes) append(end.m_matrixHistory, end.m_matrix);
  // Only the cuts of the segments that exist have a step to record.
  const int cuts = std::min(2 * static_cast<int>(m_segments.size()), MAX_CUT_POINTS);
  for (int j = 0; j < cuts; ++j) append(m_cutMatrixHistory[j], m_cutMatrices[j]);
  SaveProfile(m_profilePath);
  m_historyIndex = index + 1;
  m_placementSnapshot.Capture(*this);
}

void CRZBasicFrameworkDoc::FitEndPlaneToCuttingPlane(int segment, int end) {
  if (segment < 0 || static_cast<size_t>(segment) >= m_segments.size() || m_cuttingPlanes.empty()) return;
  FibulaSegment& seg = m_segments[static_cast<size_t>(segment)];
  if (end < 0 || static_cast<size_t>(end) >= seg.m_endPlanes.size()) return;
  SegmentPlane& p = seg.m_endPlanes[static_cast<size_t>(end)];
  const Vector3f point = p.m_point, normal = p.m_normal;
  const Vector3f axis = Normalized(GetSegmentAxis(seg.m_endPlanes));

  int winner = -1;
  float best = 0.0f;
  for (size_t i = 0; i < m_cuttingPlanes.size(); ++i) {
    const CuttingPlane& c = m_cuttingPlanes[i];
    const float d = std::fabs(c.m_normal.Dot(point - c.m_point));
    if (std::fabs(normal.Dot(c.m_normal)) > 0.75f && d < 0.1f && (point - c.m_point).Length() < 0.25f &&
        std::fabs(c.m_normal.Dot(axis)) >= kMinAxisAcrossPlane && (winner < 0 || d < best)) {
      winner = static_cast<int>(i);
      best = d;
    }
  }
  if (winner < 0) {
    ShowMessage(kNoPlaneToFit);
    return;
  }
  const CuttingPlane& c = m_cuttingPlanes[static_cast<size_t>(winner)];
  p.m_fitCutPlane = winner;
  // As the placement keeps the end (and the profile holds it), so that the
  // joint's reference stays on the end.
  const Vector3f newNormal = AsStoredNormal(c.m_normal.Dot(normal) > 0.0f ? c.m_normal : -c.m_normal);
  const Vector3f newPoint = AsStoredVector(point - axis * (c.m_normal.Dot(point - c.m_point) / c.m_normal.Dot(axis)));
  p.m_normal = newNormal;
  p.m_point = newPoint;
  p.m_matrix.SetIdentity();
  p.m_initialPoint = newPoint;
  p.m_initialNormal = newNormal;
  const int joint = segment + end;
  if (joint < MAX_JOINTS) {
    m_mandibleRefPlanePoints[joint] = newPoint;
    m_mandibleRefPoints[joint] = newPoint;
    m_mandibleRefNormals[joint] = newNormal;
  }
  p.HistoryEntry(m_historyIndex).SetIdentity();
  UpdateSegmentPlacement();
  SaveProfile(m_profilePath);
}
