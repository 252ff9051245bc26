// ShapeAnalyzer: the state of the shape analysis held by the document
// (m_analyzer): the lower-border curve and its samples, the pre-operative
// partial surface and the whole-mandible scan record, and the state of the
// automatic search of a segment end. This type holds the data and the
// segment transform the placement needs; the passes that fill the rest run
// in the analysis module, which the document reaches through AnalysisHooks.
// Lengths are mm where a field says so, positions mandible model units.
#pragma once

#include <atomic>
#include <vector>

#include "core/Matrix3x3.h"
#include "core/Vector3f.h"
#include "plan/CurveSample.h"
#include "plan/SearchCandidate.h"
#include "plan/SegmentScanData.h"

class CRZBasicFrameworkDoc;

// Decision of a search step that found no better position.
constexpr int AUTOSEARCH_NO_IMPROVEMENT = -100;

class ShapeAnalyzer {
public:
  explicit ShapeAnalyzer(CRZBasicFrameworkDoc* doc) : m_pDoc(doc) {}
  ShapeAnalyzer(const ShapeAnalyzer&) = delete;
  ShapeAnalyzer& operator=(const ShapeAnalyzer&) = delete;

  // Writes the document's m_segmentMatrices[segment] (a mandible point x of
  // the segment maps to C + q (x - P): P its end 0 point, C its fibula start
  // cut point, q the roll about the mandible axis followed by the turn of
  // that axis onto the fibula direction) and m_segmentInverseMatrices[segment]
  // (its inverse, or a copy of it when singular). rotationOut receives q. A
  // segment the document does not have changes nothing.
  void UpdateSegmentMatrix(int segment, Matrix3x3& rotationOut);

  CRZBasicFrameworkDoc* m_pDoc; // owner, not owned
  bool m_bCurveReady = false;
  std::vector<Vector3f> m_borderCurve;
  std::vector<CurveSample> m_curveSamples;
  bool m_bSurfaceDone = false;
  SegmentScanData m_scan;
  // Read by the frame and the views without the lock; set and cleared by the
  // search, the main view's buttons and the passes.
  std::atomic<bool> m_bAutoSearchRunning{false};
  int m_searchStep = 0;
  int m_targetSearchStep = 100;
  int m_candidateIndex = 0;
  Vector3f m_basePlanePoint;
  Vector3f m_basePlaneNormal;
  SearchCandidate m_baseCandidate;
  SearchCandidate m_candidates[4];
  float m_samplingMm = 0.5f; // mm
  int m_pendingCandidate = -1;
  int m_appliedCandidate = -1;
  int m_decision = -1;
  int m_lastDecision = -1;
  float m_weightA = 1.0f;
  float m_weightB = 3.0f;
  float m_weightC = 0.0f;
  float m_exsertLimit = 2.0f; // mm
  bool m_bDrawDetail = true;
  // The segment end the running search moves (the selection at its start);
  // a search whose end stops being the selected one stops.
  int m_searchSegment = -1;
  int m_searchEnd = -1;
};
