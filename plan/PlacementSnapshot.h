// PlacementSnapshot: what the edits of the segment plan change before they
// ask for a new placement (the stored fields of every end plane, listed in
// SegmentEndFields.h, and its current history entry, the segments' rolls,
// the fibula cut matrices and the joint records), as it stood after the last
// placement the document accepted. A placement that has to be refused puts
// it back, so that an edit which would cut outside the fibula leaves the
// plan exactly as it was, and nothing half-applied can be committed.
//
// Held by the document; captured and restored with the analysis lock held.
#pragma once

#include <vector>

#include "core/Matrix4x4.h"
#include "core/Vector3f.h"
#include "plan/SegmentEndFields.h"

class CRZBasicFrameworkDoc;

class PlacementSnapshot {
public:
  void Capture(const CRZBasicFrameworkDoc& doc);
  // Puts the captured state back. False, nothing changed, when nothing was
  // captured or the document's segments no longer match the captured ones.
  bool Restore(CRZBasicFrameworkDoc& doc) const;
  void Clear() { m_valid = false; }

private:
  // The stored fields of one end, slot i for entry i of kSegmentEndFields
  // (only the slot of the entry's kind is used), and its current history
  // entry.
  struct End {
    Vector3f vectors[kSegmentEndFieldCount];
    Matrix4x4 matrices[kSegmentEndFieldCount];
    int integers[kSegmentEndFieldCount] = {};
    Matrix4x4 historyEntry;
  };
  struct Segment {
    float rotateAngle = 0.0f;
    std::vector<End> ends;
  };

  bool m_valid = false;
  int m_historyIndex = 0;
  std::vector<Segment> m_segments;
  Matrix4x4 m_cutMatrices[6];
  Vector3f m_refPoints[4], m_refNormals[4], m_refPlanePoints[4];
};
