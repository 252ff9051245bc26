// PassFigures: the figures of the last completed shape-error pass that the
// shape-error table and the analysis report show: the error statistics of
// every segment record and of the whole mandible, the reconstructed area and
// the cut area that pass compared it with. The live records are not theirs
// to read: the pre-operative surface is recomputed whenever Step1's plane
// moves (also while it is adjusted, when no shape-error pass runs), and
// rewrites the cut area at once, so that until the next pass the live
// records mix the reconstructed area of one pass with the cut area of
// another.
//
// Held by the document. The shape-error pass takes the figures as it ends,
// and the document clears them with the results, both with the analysis
// lock held; readers hold it too.
#pragma once

class CRZBasicFrameworkDoc;
class SegmentScanData;

// One record's error statistics, mm.
struct ErrorFigures {
  float m_meanError = 0.0f;   // mean error magnitude
  float m_maxAbsError = 0.0f; // largest magnitude
  float m_minError = 0.0f;    // most negative, 0 if none
  float m_maxError = 0.0f;    // largest positive (projection), 0 if none

  static ErrorFigures Of(const SegmentScanData& record);
  // The extreme error with its sign: the larger magnitude of m_maxAbsError
  // and m_minError, m_minError on a tie.
  float SignedMax() const;
};

class PassFigures {
public:
  // One per segment record of the document (SEGMENT_SLOTS).
  static constexpr int kSegmentSlots = 6;

  ErrorFigures m_segments[kSegmentSlots];
  ErrorFigures m_whole;
  float m_reconArea = 0.0f; // mm^2
  float m_cutArea = 0.0f;   // mm^2

  // Takes the figures from the document's records as a pass leaves them.
  void Take(const CRZBasicFrameworkDoc& doc);
  // No pass: every figure 0, so that nothing is shown.
  void Clear() { *this = PassFigures(); }
};
