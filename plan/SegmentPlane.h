// SegmentPlane: one end plane of a fibula segment: a cutting plane (point and
// normal = where that end is placed on the mandible) with its owner segment,
// its link to the facing end of a neighbour, its fit to a cutting plane, and
// the edit matrix with its history from which the current point and normal
// are recomputed. Mandible model units.
//
// Copied by value with its history. m_pSegment is a non-owning back pointer,
// set once the segment list has its final size.
#pragma once

#include <vector>

#include "core/Matrix4x4.h"
#include "core/Vector3f.h"
#include "plan/CuttingPlane.h"

class FibulaSegment;

class SegmentPlane : public CuttingPlane {
public:
  SegmentPlane(CRZBasicFrameworkDoc* doc, PlanView* view) : CuttingPlane(doc, view) {}

  // The end plane this one is linked to, or null when unlinked or when the
  // link names a segment or end the document does not have.
  SegmentPlane* GetLinkedPlane() const;
  // Copies this end's placement into the linked end: its history entry at
  // the document's m_historyIndex becomes the identity, its matrix this
  // matrix, its base and current point and normal this current point and
  // normal. Nothing when unlinked.
  void SyncLinkedPlane();
  // Puts this end onto end `end` of segment `segment` (its base and current
  // point and normal and its matrix; its history entry at the document's
  // m_historyIndex becomes the identity), links the two both ways and
  // updates the placement. Nothing when the document has no such end.
  void LinkTo(int segment, int end);
  // The history entry at index (the document's m_historyIndex), made to
  // exist first: a shorter history is padded with its last entry (the
  // identity when it is empty), so that every access stays in range.
  Matrix4x4& HistoryEntry(int index);
  // The edit matrix can place this end: its block is a rotation, so the
  // recomputed normal stays unit, and the point it moves the initial point
  // to lies near the case (HasRotationBlock, IsNearCase in PlanGeometry.h).
  bool HasUsableMatrix() const;

  FibulaSegment* m_pSegment = nullptr;
  int m_linkedSegment = -1;                            // neighbour segment linked to this end, -1 none
  int m_linkedEnd = -1;                                // its end, 0 or 1
  int m_fitCutPlane = -1;                              // cutting plane this end is fitted to, -1 none
  Vector3f m_initialPoint;                             // base point; the point is this plus the matrix's translation
  Vector3f m_initialNormal;                            // base normal
  Matrix4x4 m_matrix;                                  // edit matrix: rotation block, translation in elements 3, 7, 11
  std::vector<Matrix4x4> m_matrixHistory{Matrix4x4()}; // one entry per committed step
  Vector3f m_initialRefPoint;                          // fibula cut point of this end at arrangement
  Vector3f m_initialRefNormal;                         // fibula cut normal of this end at arrangement
};

// The entry at index of a matrix history, padded as SegmentPlane::HistoryEntry
// pads (index below 0 names entry 0).
Matrix4x4& HistoryEntryAt(std::vector<Matrix4x4>& history, int index);
