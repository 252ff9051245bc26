#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "FakeUserInterface.h"
#include "PassResults.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "plan/CRZBasicFrameworkDoc.h"

// A new segment has two unlinked, unfitted end planes built for the
// document and its main view, with identity matrices and one-entry
// histories; copies are deep.
TEST(PlanRecords, NewFibulaSegment) {
  struct View : PlanView {
    WindowRect GetClientRect() const override { return {0, 0, 640, 480}; }
  } view;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  doc->m_pMainView = &view;
  FibulaSegment s(doc.get());
  EXPECT_EQ(s.m_index, -1);
  EXPECT_EQ(s.m_rotateAngle, 0.0f);
  ASSERT_EQ(s.m_endPlanes.size(), 2u);
  for (const SegmentPlane& e : s.m_endPlanes) {
    EXPECT_EQ(e.m_pDoc, doc.get());
    EXPECT_EQ(e.m_pView, &view);
    EXPECT_EQ(e.m_linkedSegment, -1);
    EXPECT_EQ(e.m_linkedEnd, -1);
    EXPECT_EQ(e.m_fitCutPlane, -1);
    EXPECT_EQ(e.m_matrix, Matrix4x4());
    ASSERT_EQ(e.m_matrixHistory.size(), 1u);
    EXPECT_EQ(e.m_matrixHistory[0], Matrix4x4());
    EXPECT_EQ(e.m_dragStart, (WindowPoint{-1, -1}));
  }
  FibulaSegment copy = s;
  copy.m_endPlanes[0].m_matrixHistory.push_back(Matrix4x4());
  EXPECT_EQ(s.m_endPlanes[0].m_matrixHistory.size(), 1u);
}

// Scan records start with the three trailing indexes at -1 and no grids.
TEST(PlanRecords, NewScanRecord) {
  SegmentScanData r;
  EXPECT_EQ(r.m_maxRow, -1);
  EXPECT_EQ(r.m_firstColumn, -1);
  EXPECT_EQ(r.m_lastColumn, -1);
  EXPECT_EQ(r.m_meanError, 0.0f);
  EXPECT_FALSE(r.m_pHits);
  ScanArray<cuVector3f> grid = AllocScanArray<cuVector3f>(SCAN_GRID_CELLS);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid[12345].w, 0);
  EXPECT_FALSE(AllocScanArray<cuVector3f>(SIZE_MAX / 8)) << "an impossible size fails without throwing";
}

// The analysis results of segments go with them, whichever way they go: on
// Initialize's reset and on a profile read that drops them. The cut area of
// the pre-operative surface is no result of the segments and stays, and so
// do the grids the next pass writes into.
TEST(PlanRecords, SegmentsThatGoTakeTheirAnalysisResultsWithThem) {
  FakeUserInterface ui;
  TempDir dir;
  // Two segments announced, none stored whole: the reader drops them.
  const std::string dropping = dir.Path() + "/profile.ini";
  WriteText(dropping, "[SEGMENT]\r\nseg_num=2\r\n");
  const std::pair<std::string, std::function<void(CRZBasicFrameworkDoc&)>> resets[] = {
      {"Initialize's reset", [](CRZBasicFrameworkDoc& d) { d.ResetSegments(); }},
      {"a profile read", [&](CRZBasicFrameworkDoc& d) { EXPECT_TRUE(d.ReadProfile(dropping)); }},
  };
  for (const auto& [name, reset] : resets) {
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    CRZBasicFrameworkDoc& d = *doc;
    d.m_segments.assign(3, FibulaSegment(&d));
    d.m_segmentCount = 3;
    d.m_bSegmentsArranged = true;
    passresults::Write(d);
    d.m_analyzer.m_scan.m_cutArea = 1000.0f;
    d.m_segmentScans[0].m_pReconHits = AllocScanArray<cuVector3f>(SCAN_GRID_CELLS);
    ASSERT_TRUE(d.m_segmentScans[0].m_pReconHits);

    reset(d);
    EXPECT_TRUE(d.m_segments.empty()) << name;
    passresults::ExpectNone(d, name);
    EXPECT_EQ(d.m_analyzer.m_scan.m_cutArea, 1000.0f) << name;
    EXPECT_TRUE(d.m_segmentScans[0].m_pReconHits) << name;
  }
  EXPECT_TRUE(ui.messages.empty());
}
