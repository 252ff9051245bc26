#include "plan/SegmentPlane.h"

#include "plan/CRZBasicFrameworkDoc.h"

Matrix4x4& HistoryEntryAt(std::vector<Matrix4x4>& history, int index) {
  if (index < 0) index = 0;
  const size_t wanted = static_cast<size_t>(index) + 1;
  if (history.size() < wanted) history.resize(wanted, history.empty() ? Matrix4x4() : history.back());
  return history[static_cast<size_t>(index)];
}

Matrix4x4& SegmentPlane::HistoryEntry(int index) { return HistoryEntryAt(m_matrixHistory, index); }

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
