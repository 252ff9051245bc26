/*
 * Copies the error statistics of every segment record and of the whole-mandible scan, with its two
 * areas, into a table that later rewrites of the live records leave alone.
 */
#include "plan/PassFigures.h"

#include <cmath>

#include "plan/CRZBasicFrameworkDoc.h"

static_assert(PassFigures::kSegmentSlots == SEGMENT_SLOTS, "one entry per segment record");

ErrorFigures ErrorFigures::Of(const SegmentScanData& record) {
  return ErrorFigures{record.m_meanError, record.m_maxAbsError, record.m_minError, record.m_maxError};
}

float ErrorFigures::SignedMax() const {
  // Example: 0.8 against -1.2 gives -1.2.
  return std::fabs(m_maxAbsError) > std::fabs(m_minError) ? m_maxAbsError : m_minError;
}

void PassFigures::Take(const CRZBasicFrameworkDoc& doc) {
  for (int k = 0; k < kSegmentSlots; ++k) m_segments[k] = ErrorFigures::Of(doc.m_segmentScans[k]);
  const SegmentScanData& whole = doc.m_analyzer.m_scan;
  m_whole = ErrorFigures::Of(whole);
  m_reconArea = whole.m_reconArea;
  m_cutArea = whole.m_cutArea;
}
