// What a shape-error pass leaves for the segments of a plan (statistics and
// column ranges of every segment record, the error totals and reconstructed
// areas of the whole-mandible record, the figures the table and the report
// show, a report), and the check that none of it is left. Tests of resets
// that must empty them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "plan/CRZBasicFrameworkDoc.h"

namespace passresults {

inline void Write(CRZBasicFrameworkDoc& d) {
  for (int k = 0; k < SEGMENT_SLOTS; ++k) {
    SegmentScanData& r = d.m_segmentScans[k];
    r.m_meanError = 3.5f;
    r.m_maxAbsError = 4.0f;
    r.m_minError = -4.5f;
    r.m_maxError = 2.0f;
    r.m_firstColumn = 10;
    r.m_lastColumn = 20;
    r.m_gridWidth = 11;
    r.m_gridHeight = 30;
  }
  SegmentScanData& t = d.m_analyzer.m_scan;
  t.m_meanError = 1.25f;
  t.m_maxAbsError = 4.0f;
  t.m_minError = -4.5f;
  t.m_maxError = 2.0f;
  t.m_reconArea = 800.0f;
  t.m_reconSurfaceArea = 810.0f;
  t.m_cutArea = 1000.0f; // the surface the pass compared with
  d.TakePassFigures();
  d.m_analysisReport = "Shape Error Analysis:\r\n[seg0]  (Length of center line: 60.37 mm )\r\n";
}

// Nothing of a pass's results is left; `when` names the reset in failures.
inline void ExpectNone(const CRZBasicFrameworkDoc& d, const std::string& when) {
  for (int k = 0; k < SEGMENT_SLOTS; ++k) {
    const SegmentScanData& r = d.m_segmentScans[k];
    EXPECT_EQ(r.m_meanError, 0.0f) << when << ", segment " << k;
    EXPECT_EQ(r.m_maxAbsError, 0.0f) << when << ", segment " << k;
    EXPECT_EQ(r.m_minError, 0.0f) << when << ", segment " << k;
    EXPECT_EQ(r.m_maxError, 0.0f) << when << ", segment " << k;
    EXPECT_EQ(r.m_firstColumn, -1) << when << ", segment " << k;
    EXPECT_EQ(r.m_lastColumn, -1) << when << ", segment " << k;
    EXPECT_EQ(r.m_gridWidth, 0) << when << ", segment " << k;
    EXPECT_EQ(r.m_gridHeight, 0) << when << ", segment " << k;
  }
  const SegmentScanData& t = d.m_analyzer.m_scan;
  EXPECT_EQ(t.m_meanError, 0.0f) << when;
  EXPECT_EQ(t.m_maxAbsError, 0.0f) << when;
  EXPECT_EQ(t.m_minError, 0.0f) << when;
  EXPECT_EQ(t.m_maxError, 0.0f) << when;
  EXPECT_EQ(t.m_reconArea, 0.0f) << when;
  EXPECT_EQ(t.m_reconSurfaceArea, 0.0f) << when;
  const PassFigures& shown = d.m_passFigures;
  for (int k = 0; k <= PassFigures::kSegmentSlots; ++k) {
    const ErrorFigures& f = k < PassFigures::kSegmentSlots ? shown.m_segments[k] : shown.m_whole;
    const std::string which = k < PassFigures::kSegmentSlots ? ", shown segment " + std::to_string(k) : ", shown total";
    EXPECT_EQ(f.m_meanError, 0.0f) << when << which;
    EXPECT_EQ(f.m_maxAbsError, 0.0f) << when << which;
    EXPECT_EQ(f.m_minError, 0.0f) << when << which;
    EXPECT_EQ(f.m_maxError, 0.0f) << when << which;
  }
  EXPECT_EQ(shown.m_reconArea, 0.0f) << when;
  EXPECT_EQ(shown.m_cutArea, 0.0f) << when;
  EXPECT_EQ(d.m_analysisReport, "") << when;
}

} // namespace passresults
