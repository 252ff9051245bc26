#include <gtest/gtest.h>

#include <memory>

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
