/*
 * Keeps a segment end's matrix history in range and ties the end to the facing end of another
 * segment through the document's segment list. Links are stored as indices, so GetLinkedPlane
 * checks them against the current list on every call. SyncLinkedPlane pushes this end's placement
 * through such a link, while LinkTo pulls the other end's placement before it writes the link both
 * ways.
 */
#include "plan/SegmentPlane.h"

#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"

Matrix4x4& HistoryEntryAt(std::vector<Matrix4x4>& history, int index) {
  if (index < 0) index = 0;
  const size_t wanted = static_cast<size_t>(index) + 1;
  // Example: a two-entry history asked for index 4 grows to five entries, with the last entry
  // copied into entries 2 to 4.
  if (history.size() < wanted) history.resize(wanted, history.empty() ? Matrix4x4() : history.back());
  return history[static_cast<size_t>(index)];
}

Matrix4x4& SegmentPlane::HistoryEntry(int index) { return HistoryEntryAt(m_matrixHistory, index); }

bool SegmentPlane::HasUsableMatrix() const {
  const float* m = m_matrix.m_val;
  return HasRotationBlock(m_matrix) && IsNearCase(m_matrix) && IsNearCase(m_initialPoint + Vector3f(m[3], m[7], m[11]));
}

SegmentPlane* SegmentPlane::GetLinkedPlane() const {
  if (!m_pDoc || m_linkedSegment < 0 || m_linkedEnd < 0) return nullptr;
  auto& segments = m_pDoc->m_segments;
  if (static_cast<size_t>(m_linkedSegment) >= segments.size()) return nullptr;
  auto& ends = segments[static_cast<size_t>(m_linkedSegment)].m_endPlanes;
  if (static_cast<size_t>(m_linkedEnd) >= ends.size()) return nullptr;
  return &ends[static_cast<size_t>(m_linkedEnd)];
}

void SegmentPlane::SyncLinkedPlane() {
  SegmentPlane* q = GetLinkedPlane();
  if (!q || q == this) return;
  q->HistoryEntry(m_pDoc->m_historyIndex).SetIdentity();
  q->m_matrix = m_matrix;
  q->m_initialPoint = m_point;
  q->m_initialNormal = m_normal;
  q->m_point = m_point;
  q->m_normal = m_normal;
}

void SegmentPlane::LinkTo(int segment, int end) {
  if (!m_pDoc || segment < 0 || end < 0 || static_cast<size_t>(segment) >= m_pDoc->m_segments.size()) return;
  auto& ends = m_pDoc->m_segments[static_cast<size_t>(segment)].m_endPlanes;
  if (static_cast<size_t>(end) >= ends.size()) return;
  SegmentPlane& q = ends[static_cast<size_t>(end)];
  if (&q == this) return;
  m_initialPoint = q.m_initialPoint;
  m_initialNormal = q.m_initialNormal;
  HistoryEntry(m_pDoc->m_historyIndex).SetIdentity();
  m_matrix = q.m_matrix;
  m_point = q.m_point;
  m_normal = q.m_normal;
  m_linkedSegment = segment;
  m_linkedEnd = end;
  q.m_linkedSegment = m_pSegment ? m_pSegment->m_index : -1;
  // The back link names end 1 - end of this segment: taking end 0 of the other segment makes this
  // end its end 1, and the reverse.
  q.m_linkedEnd = 1 - end;
  m_pDoc->UpdateSegmentPlacement();
}
