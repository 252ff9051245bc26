/*
 * Copies the plan's placement state out of the document and back into it, walking the shared
 * end-field table so that each kind of field goes through its own slot array. Capture sizes the
 * snapshot to the document's segments and ends. Restore checks every segment count and end count
 * before it writes anything, so it writes either everything or nothing.
 */
#include "plan/PlacementSnapshot.h"

#include "plan/CRZBasicFrameworkDoc.h"

void PlacementSnapshot::Capture(const CRZBasicFrameworkDoc& doc) {
  m_historyIndex = doc.m_historyIndex;
  // Resizing reuses the storage of earlier captures. Only the slot that matches each entry's kind
  // is written below, and the other slots are never read.
  m_segments.resize(doc.m_segments.size());
  for (size_t s = 0; s < doc.m_segments.size(); ++s) {
    const FibulaSegment& from = doc.m_segments[s];
    Segment& to = m_segments[s];
    to.rotateAngle = from.m_rotateAngle;
    to.ends.resize(from.m_endPlanes.size());
    for (size_t k = 0; k < from.m_endPlanes.size(); ++k) {
      const SegmentPlane& e = from.m_endPlanes[k];
      End& c = to.ends[k];
      for (int i = 0; i < kSegmentEndFieldCount; ++i) {
        const SegmentEndField& f = kSegmentEndFields[i];
        if (f.vector) c.vectors[i] = e.*f.vector;
        if (f.matrix) c.matrices[i] = e.*f.matrix;
        if (f.integer) c.integers[i] = e.*f.integer;
      }
      // Capture reads without padding. A negative index reads entry 0, and an index past the end
      // stores the identity, so the document's history keeps its length.
      const size_t h = static_cast<size_t>(doc.m_historyIndex < 0 ? 0 : doc.m_historyIndex);
      c.historyEntry = h < e.m_matrixHistory.size() ? e.m_matrixHistory[h] : Matrix4x4();
    }
  }
  for (int j = 0; j < MAX_CUT_POINTS; ++j) m_cutMatrices[j] = doc.m_cutMatrices[j];
  for (int k = 0; k < MAX_JOINTS; ++k) {
    m_refPoints[k] = doc.m_mandibleRefPoints[k];
    m_refNormals[k] = doc.m_mandibleRefNormals[k];
    m_refPlanePoints[k] = doc.m_mandibleRefPlanePoints[k];
  }
  m_valid = true;
}

bool PlacementSnapshot::Restore(CRZBasicFrameworkDoc& doc) const {
  // All counts are checked in this first pass so that no segment is written before a later
  // mismatch is found.
  if (!m_valid || m_segments.size() != doc.m_segments.size()) return false;
  for (size_t s = 0; s < m_segments.size(); ++s)
    if (m_segments[s].ends.size() != doc.m_segments[s].m_endPlanes.size()) return false;
  for (size_t s = 0; s < m_segments.size(); ++s) {
    FibulaSegment& to = doc.m_segments[s];
    to.m_rotateAngle = m_segments[s].rotateAngle;
    for (size_t k = 0; k < to.m_endPlanes.size(); ++k) {
      const End& c = m_segments[s].ends[k];
      SegmentPlane& e = to.m_endPlanes[k];
      for (int i = 0; i < kSegmentEndFieldCount; ++i) {
        const SegmentEndField& f = kSegmentEndFields[i];
        if (f.vector) e.*f.vector = c.vectors[i];
        if (f.matrix) e.*f.matrix = c.matrices[i];
        if (f.integer) e.*f.integer = c.integers[i];
      }
      // HistoryEntry pads the history up to the captured index if the history has shrunk since the
      // capture, so this write always lands in range.
      e.HistoryEntry(m_historyIndex) = c.historyEntry;
    }
  }
  for (int j = 0; j < MAX_CUT_POINTS; ++j) doc.m_cutMatrices[j] = m_cutMatrices[j];
  for (int k = 0; k < MAX_JOINTS; ++k) {
    doc.m_mandibleRefPoints[k] = m_refPoints[k];
    doc.m_mandibleRefNormals[k] = m_refNormals[k];
    doc.m_mandibleRefPlanePoints[k] = m_refPlanePoints[k];
  }
  return true;
}
