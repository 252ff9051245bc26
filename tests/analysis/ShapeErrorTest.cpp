#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ArchScene.h"
#include "BarCase.h"
#include "plan/TinyCaseDocument.h"
#include "analysis/InstalledAnalysis.h"
#include "analysis/AnalysisWorkerTurn.h"
#include "analysis/PreopSurface.h"
#include "analysis/ScanAreas.h"
#include "analysis/ShapeError.h"
#include "plan/AnalysisHooks.h"
#include "plan/TinyCaseTree.h"
#include "tools/casegen/CasePlan.h"

using namespace barcase;

namespace {

class Bar : public ::testing::Test {
protected:
  static void SetUpTestSuite() { s_doc = MakeBarDocument(); }
  static void TearDownTestSuite() { s_doc.reset(); }
  static inline std::unique_ptr<CRZBasicFrameworkDoc> s_doc;
};

int64_t Cell(int x, int y) { return x + int64_t{y} * SAMPLES; }

} // namespace

// The band of 20 mm keeps rows 0 to 20 of the 61; every kept hit lies on the
// bar's face. Cut area: blocks of rows 0 to 19 (the last one ends on the top
// kept row) and columns 0 to 31 (the last one ends on the last kept column),
// 1 mm^2 each. A second pass with a shorter band keeps fewer rows but
// m_maxRow stays.
TEST_F(Bar, PreopSurfaceKeepsTheBandOnTheFace) {
  CRZBasicFrameworkDoc& d = *s_doc;
  ComputePreopSurface(d);
  const SegmentScanData& s = d.m_analyzer.m_scan;
  ASSERT_EQ(s.m_gridWidth, SAMPLES);
  ASSERT_EQ(s.m_gridHeight, 61);
  EXPECT_EQ(s.m_maxRow, 20);
  EXPECT_TRUE(d.m_analyzer.m_bSurfaceDone);
  int kept = 0;
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < SAMPLES; ++x) {
      const cuVector3f& h = s.m_pHits[Cell(x, y)];
      EXPECT_EQ(h.y, FACE_Y);
      EXPECT_EQ(h.z, PLANE_Z + static_cast<float>(y) / 128.0f);
      kept += s.m_pKeptMask[Cell(x, y)];
      EXPECT_EQ(s.m_pKeptMask[Cell(x, y)], y <= 20 ? 1 : 0) << x << " " << y;
    }
  EXPECT_EQ(kept, SAMPLES * 21);
  EXPECT_FLOAT_EQ(s.m_cutArea, 20.0f * 32.0f);

  d.m_mandiblePlane.m_scanRange = 10.0f;
  ComputePreopSurface(d);
  EXPECT_EQ(s.m_maxRow, 20);
  EXPECT_EQ(s.m_pKeptMask[Cell(3, 11)], 0) << "no stale cell above the new band";
  EXPECT_EQ(s.m_pKeptMask[Cell(3, 10)], 1);
  d.m_mandiblePlane.m_scanRange = 20.0f;
  ComputePreopSurface(d);
}

// Errors in mm: identity gives 0 everywhere; segment 1 moved 2 mm outwards
// lies 2 mm inside the pre-operative surface on its cells (-2.000, painted
// 45874), segment 0 keeps 0 (painted 32767); moved beyond the 20 mm limit no
// cell is valid and every statistic is 0.
TEST_F(Bar, ShapeErrorOfShiftedSegments) {
  CRZBasicFrameworkDoc& d = *s_doc;
  ComputePreopSurface(d);
  const SegmentScanData& s = d.m_analyzer.m_scan;
  const uint16_t* painted = d.m_fibulaErrorVolume.As<uint16_t>();
  const uint8_t* mask = d.m_fibulaErrorMask.As<uint8_t>();

  ShiftSegment(d, 0, 0.0f);
  ShiftSegment(d, 1, 0.0f);
  ComputeShapeError(d);
  EXPECT_TRUE(d.m_bErrorVolumeChanged.load());
  EXPECT_EQ(d.m_segmentScans[0].m_firstColumn, 0);
  EXPECT_EQ(d.m_segmentScans[0].m_lastColumn, 16);
  EXPECT_EQ(d.m_segmentScans[1].m_firstColumn, 16);
  EXPECT_EQ(d.m_segmentScans[1].m_lastColumn, 32);
  EXPECT_EQ(d.m_segmentScans[1].m_gridHeight, 21);
  EXPECT_EQ(d.m_segments[1].m_outward, Vector3f(0.0f, -1.0f, 0.0f));
  for (int y = 0; y <= 20; ++y)
    for (int x = 0; x < SAMPLES; ++x) {
      ASSERT_EQ(s.m_pValidMask[Cell(x, y)], 1) << x << " " << y;
      EXPECT_EQ(s.m_pError[Cell(x, y)], 0.0f);
      EXPECT_EQ(s.m_pSegmentIndex[Cell(x, y)], x <= 16 ? 0 : 1);
    }
  EXPECT_EQ(s.m_pValidMask[Cell(0, 21)], 0) << "no error above the top kept row";
  EXPECT_EQ(s.m_meanError, 0.0f);
  const int32_t voxel = s.m_pReconHits[Cell(5, 5)].w;
  ASSERT_GE(voxel, 0);
  EXPECT_EQ(painted[voxel], 32767);
  EXPECT_EQ(mask[voxel], 255);
  EXPECT_FLOAT_EQ(s.m_reconArea, 20.0f * 32.0f);
  EXPECT_FLOAT_EQ(s.m_reconSurfaceArea, 20.0f * 32.0f);

  // The same result again publishes nothing new.
  d.m_bErrorVolumeChanged = false;
  ComputeShapeError(d);
  EXPECT_FALSE(d.m_bErrorVolumeChanged.load());

  ShiftSegment(d, 1, -2.0f);
  ComputeShapeError(d);
  EXPECT_TRUE(d.m_bErrorVolumeChanged.load());
  for (int y = 0; y <= 20; ++y)
    for (int x = 17; x < SAMPLES; ++x) ASSERT_EQ(s.m_pError[Cell(x, y)], -2.0f) << x << " " << y;
  EXPECT_EQ(painted[s.m_pReconHits[Cell(25, 5)].w], 45874);
  EXPECT_EQ(painted[s.m_pReconHits[Cell(5, 5)].w], 32767);
  const SegmentScanData& s0 = d.m_segmentScans[0];
  const SegmentScanData& s1 = d.m_segmentScans[1];
  EXPECT_EQ(s1.m_meanError, 2.0f);
  EXPECT_EQ(s1.m_maxAbsError, 2.0f);
  EXPECT_EQ(s1.m_minError, -2.0f);
  EXPECT_EQ(s1.m_maxError, 0.0f);
  EXPECT_EQ(s0.m_meanError, 0.0f);
  EXPECT_FLOAT_EQ(s.m_meanError, 2.0f * 336.0f / 693.0f);
  EXPECT_EQ(s.m_minError, -2.0f);
  EXPECT_FLOAT_EQ(s.m_reconArea, 20.0f * 32.0f);

  ShiftSegment(d, 0, -24.0f);
  ShiftSegment(d, 1, -24.0f);
  ComputeShapeError(d);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < SAMPLES; ++x) ASSERT_EQ(s.m_pValidMask[Cell(x, y)], 0);
  for (const SegmentScanData* r : {&s, &s0, &s1}) {
    EXPECT_EQ(r->m_meanError, 0.0f);
    EXPECT_EQ(r->m_maxAbsError, 0.0f);
    EXPECT_EQ(r->m_minError, 0.0f);
    EXPECT_EQ(r->m_maxError, 0.0f);
  }
  EXPECT_EQ(s.m_reconArea, 0.0f);
  EXPECT_EQ(std::count(mask, mask + d.m_pFibulaVolume->VoxelCount(), 255), 0);
  ShiftSegment(d, 0, 0.0f);
  ShiftSegment(d, 1, 0.0f);
}

// The figures of a band are those its rows give, whatever band an earlier
// pass kept: m_maxRow stays at the higher pass's top row, and the rows above
// this pass's kept rows add nothing. With segment 1 moved 2 mm outwards, a
// band of b mm keeps rows 0 to b: cut area and reconstructed area b x 32
// mm^2 (blocks of rows 0 to b - 1, columns 0 to 31), mean error
// 2 mm x 16 / 33 (segment 1's 16 of the 33 columns); the same reconstructed
// surface area and the same painted error volume.
TEST(BarHistory, FiguresDependOnTheBandAloneNotOnEarlierPasses) {
  struct Figures {
    int maxRow;
    float cut, recon, reconSurface, mean, segment1Mean;
    std::vector<uint16_t> painted;
  };
  auto run = [](CRZBasicFrameworkDoc& d, float band) {
    d.m_mandiblePlane.m_scanRange = band;
    ComputePreopSurface(d);
    ShiftSegment(d, 1, -2.0f);
    ComputeShapeError(d);
    const SegmentScanData& s = d.m_analyzer.m_scan;
    const uint16_t* painted = d.m_fibulaErrorVolume.As<uint16_t>();
    return Figures{s.m_maxRow,
                   s.m_cutArea,
                   s.m_reconArea,
                   s.m_reconSurfaceArea,
                   s.m_meanError,
                   d.m_segmentScans[1].m_meanError,
                   std::vector<uint16_t>(painted, painted + d.m_pFibulaVolume->VoxelCount())};
  };
  for (const int band : {10, 20}) {
    SCOPED_TRACE(band);
    const Figures fresh = run(*MakeBarDocument(), static_cast<float>(band));
    EXPECT_EQ(fresh.maxRow, band);
    EXPECT_FLOAT_EQ(fresh.cut, band * 32.0f);
    EXPECT_FLOAT_EQ(fresh.recon, band * 32.0f);
    EXPECT_FLOAT_EQ(fresh.mean, 2.0f * 16.0f / 33.0f);
    EXPECT_EQ(fresh.segment1Mean, 2.0f);

    auto d = MakeBarDocument();
    run(*d, 30.0f);
    const Figures after = run(*d, static_cast<float>(band));
    EXPECT_EQ(after.maxRow, 30);
    EXPECT_EQ(after.cut, fresh.cut);
    EXPECT_EQ(after.recon, fresh.recon);
    EXPECT_EQ(after.reconSurface, fresh.reconSurface);
    EXPECT_EQ(after.mean, fresh.mean);
    EXPECT_EQ(after.segment1Mean, fresh.segment1Mean);
    EXPECT_TRUE(after.painted == fresh.painted) << "the painted error volume";
  }
}

// A reconstruction that rebuilds every kept cell recovers all of the cut
// area: both areas count the blocks between the first and the last kept
// column (a block spans columns j and j + 1). The whole bar with a band of
// 20 mm keeps columns 0 to 32 and rows 0 to 20: 32 x 20 blocks of 1 mm^2.
// Cutting planes half a column outside columns 5 and 15 with a band of 10 mm
// keep columns 5 to 15 and rows 0 to 10: 10 x 10 blocks, all in segment 0.
TEST(BarColumns, AWholeReconstructionRecoversAllOfTheCutArea) {
  const struct {
    const char* name;
    float band;
    int firstColumn, lastColumn;
    bool cut;
    float area;
  } cases[] = {{"whole bar", 20.0f, 0, 32, false, 32.0f * 20.0f}, {"columns 5 to 15", 10.0f, 5, 15, true, 100.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = MakeBarDocument();
    d->m_mandiblePlane.m_scanRange = c.band;
    if (c.cut) {
      const float sides[2][2] = {{(c.firstColumn - 16.5f) / 128.0f, 1.0f}, {(c.lastColumn - 15.5f) / 128.0f, -1.0f}};
      for (const auto& side : sides) {
        CuttingPlane& p = d->m_cuttingPlanes.emplace_back(d.get(), nullptr);
        p.m_point = Vector3f(side[0], 0.0f, 0.0f);
        p.m_normal = Vector3f(side[1], 0.0f, 0.0f);
        p.m_bDefined = true;
      }
    }
    ComputePreopSurface(*d);
    ComputeShapeError(*d);
    const SegmentScanData& s = d->m_analyzer.m_scan;
    for (int y = 0; y <= static_cast<int>(c.band); ++y)
      for (int x = 0; x < SAMPLES; ++x)
        ASSERT_EQ(s.m_pValidMask[Cell(x, y)], x >= c.firstColumn && x <= c.lastColumn ? 1 : 0) << x << " " << y;
    EXPECT_EQ(d->m_segmentScans[0].m_firstColumn, c.firstColumn);
    EXPECT_EQ(s.m_cutArea, c.area);
    EXPECT_EQ(s.m_reconArea, c.area);
    EXPECT_EQ(s.m_reconArea * 100.0f / s.m_cutArea, 100.0f) << "Recover";
  }
}

// A grid that would not fit the buffers (a tiny sampling length) keeps no
// cell and casts nothing.
TEST_F(Bar, GridRowsFollowTheSamplingLength) {
  EXPECT_EQ(PreopGridRows(1.0f), 61);
  EXPECT_EQ(PreopGridRows(0.5f), 121);
  EXPECT_EQ(PreopGridRows(0.7f), 86);
  EXPECT_EQ(PreopGridRows(7.0f), 9);
  EXPECT_GT(PreopGridRows(1e-30f), SCAN_GRID_CELLS);
}

TEST(ShapeErrorEncoding, PaintedValues) {
  const struct {
    float error, threshold;
    uint16_t value;
  } cases[] = {{0, 5, 32767},  {2.5f, 5, 16383}, {-2.5f, 5, 49151}, {5, 5, 1},       {9, 5, 1},
               {-5, 5, 65534}, {-9, 5, 65534},   {1, 0, 1},         {-1, -3, 65534}, {0, 0, 32767}};
  for (const auto& c : cases)
    EXPECT_EQ(EncodeShapeError(c.error, c.threshold), c.value) << c.error << " " << c.threshold;
}

TEST(ScanAreas, QuadAndMaskedBlocks) {
  EXPECT_FLOAT_EQ(QuadArea({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}), 1.0f);
  EXPECT_EQ(QuadArea({1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}), 0.0f);
  const cuVector3f pts[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
  const uint8_t all[4] = {1, 1, 1, 1}, three[4] = {1, 1, 0, 1}, two[4] = {1, 0, 0, 1};
  EXPECT_FLOAT_EQ(MaskedBlockArea(pts, all, 2, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(MaskedBlockArea(pts, three, 2, 0, 0), 0.5f);
  EXPECT_EQ(MaskedBlockArea(pts, two, 2, 0, 0), 0.0f);
}

// The generated tiny case with two segments arranged along the arch: the
// reconstruction lies within a few millimetres of the pre-operative
// surface, both segments supply cells, and the error volume is painted.
TEST(ArchCase, TwoArrangedSegmentsHaveSmallErrors) {
  TinyCaseDocument c;
  ASSERT_TRUE(c.loaded);
  CRZBasicFrameworkDoc& d = *c.doc;
  std::string why;
  ASSERT_TRUE(archscene::Prepare(d, why)) << why;
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    ComputeShapeError(d);
  }
  const SegmentScanData& s = d.m_analyzer.m_scan;
  EXPECT_GT(s.m_cutArea, 100.0f);
  EXPECT_GT(s.m_reconArea, 0.3f * s.m_cutArea);
  EXPECT_LE(s.m_reconArea, s.m_cutArea * 1.2f);
  EXPECT_GT(s.m_meanError, 0.0f);
  EXPECT_LT(s.m_meanError, 8.0f);
  for (int seg = 0; seg < 2; ++seg) EXPECT_GT(d.m_segmentScans[seg].m_meanError, 0.0f) << seg;
  EXPECT_TRUE(d.m_bErrorVolumeChanged.load());
  const uint8_t* mask = d.m_fibulaErrorMask.As<uint8_t>();
  EXPECT_GT(std::count(mask, mask + d.m_pFibulaVolume->VoxelCount(), 255), 100);
}

// A pass, then Initialize's reset: nothing of the segments' results is left
// but the cut area of the pre-operative surface; arranged again on the same
// joints, the next pass computes the same results as the first.
TEST(ArchCase, ResetSegmentsEmptyTheResultsUntilTheNextPass) {
  TinyCaseDocument c;
  ASSERT_TRUE(c.loaded);
  CRZBasicFrameworkDoc& d = *c.doc;
  std::string why;
  ASSERT_TRUE(archscene::Prepare(d, why)) << why;
  struct Results {
    float seg0, seg1, mean, recon, cut;
    int first1, last1;
  };
  auto pass = [&] {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    ComputeShapeError(d);
    const SegmentScanData& s = d.m_analyzer.m_scan;
    Results r{};
    r.seg0 = d.m_segmentScans[0].m_meanError;
    r.seg1 = d.m_segmentScans[1].m_meanError;
    r.mean = s.m_meanError;
    r.recon = s.m_reconArea;
    r.cut = s.m_cutArea;
    r.first1 = d.m_segmentScans[1].m_firstColumn;
    r.last1 = d.m_segmentScans[1].m_lastColumn;
    return r;
  };
  const Results first = pass();
  ASSERT_GT(first.seg0, 0.0f);
  ASSERT_GT(first.seg1, 0.0f);
  ASSERT_GT(first.recon, 0.0f);

  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.ResetSegments();
  }
  for (int k = 0; k < SEGMENT_SLOTS; ++k) {
    EXPECT_EQ(d.m_segmentScans[k].m_meanError, 0.0f) << k;
    EXPECT_EQ(d.m_segmentScans[k].m_maxAbsError, 0.0f) << k;
    EXPECT_EQ(d.m_segmentScans[k].m_firstColumn, -1) << k;
  }
  const SegmentScanData& s = d.m_analyzer.m_scan;
  EXPECT_EQ(s.m_meanError, 0.0f);
  EXPECT_EQ(s.m_maxAbsError, 0.0f);
  EXPECT_EQ(s.m_minError, 0.0f);
  EXPECT_EQ(s.m_maxError, 0.0f);
  EXPECT_EQ(s.m_reconArea, 0.0f);
  EXPECT_EQ(s.m_reconSurfaceArea, 0.0f);
  EXPECT_EQ(s.m_cutArea, first.cut);

  ASSERT_TRUE(archscene::Prepare(d, why)) << why;
  const Results again = pass();
  EXPECT_EQ(again.seg0, first.seg0);
  EXPECT_EQ(again.seg1, first.seg1);
  EXPECT_EQ(again.mean, first.mean);
  EXPECT_EQ(again.recon, first.recon);
  EXPECT_EQ(again.first1, first.first1);
  EXPECT_EQ(again.last1, first.last1);
}

// The generated plan on the tiny case, opened from its profile: the scan
// range moved up to 25 mm and back to 20 mm on the slider (each move a
// pre-operative pass on the worker's turn; the higher band raises m_maxRow
// for good) leaves the figures of a fresh opening of the same profile.
TEST(PlanCase, ScanRangeMovedUpAndBackGivesTheFiguresOfAFreshOpening) {
  InstalledAnalysis hooks;
  TinyCaseTree tree;
  std::string error;
  ASSERT_TRUE(casegen::WriteCasePlan(tree.CaseFolder(), tree.Root(), error)) << error;
  auto open = [&tree] {
    auto d = std::make_unique<CRZBasicFrameworkDoc>();
    EXPECT_TRUE(d->LoadCase(tree.RawPath(), false));
    d->StopAnalysisWorker();
    d->m_bShapeErrorEnabled = true;
    return d;
  };
  struct Figures {
    int maxRow;
    float cut, recon, reconSurface, mean, maxAbs, minError, maxError, segmentMeans[2];
  };
  auto pass = [](CRZBasicFrameworkDoc& d) {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    ComputeShapeError(d);
    const SegmentScanData& s = d.m_analyzer.m_scan;
    return Figures{
        s.m_maxRow,           s.m_cutArea,   s.m_reconArea,
        s.m_reconSurfaceArea, s.m_meanError, s.m_maxAbsError,
        s.m_minError,         s.m_maxError,  {d.m_segmentScans[0].m_meanError, d.m_segmentScans[1].m_meanError}};
  };
  // The slider's change as the panel makes it, and the worker's next turn.
  auto slide = [](CRZBasicFrameworkDoc& d, float mm) {
    {
      std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
      d.m_mandiblePlane.m_scanRange = mm;
      d.m_mandiblePlane.m_bDirty = true;
    }
    static const WorkerPasses passes{[](CRZBasicFrameworkDoc& doc) { ComputePreopSurface(doc); },
                                     [](CRZBasicFrameworkDoc& doc) { ComputeShapeError(doc); }};
    int64_t stamp = 1;
    return RunWorkerTurn(
        d, stamp, [] { return int64_t{1} << 50; }, passes);
  };

  auto freshDoc = open();
  const Figures fresh = pass(*freshDoc);
  ASSERT_GT(fresh.cut, 0.0f);
  ASSERT_GT(fresh.recon, 0.0f);

  auto d = open();
  ASSERT_EQ(slide(*d, 25.0f), WorkerTurnResult::Surface);
  const int raised = d->m_analyzer.m_scan.m_maxRow;
  ASSERT_GT(raised, fresh.maxRow) << "the higher band keeps higher rows";
  ASSERT_EQ(slide(*d, 20.0f), WorkerTurnResult::Surface);
  const Figures moved = pass(*d);
  EXPECT_EQ(moved.maxRow, raised);
  EXPECT_EQ(moved.cut, fresh.cut);
  EXPECT_EQ(moved.recon, fresh.recon);
  EXPECT_EQ(moved.reconSurface, fresh.reconSurface);
  EXPECT_EQ(moved.mean, fresh.mean);
  EXPECT_EQ(moved.maxAbs, fresh.maxAbs);
  EXPECT_EQ(moved.minError, fresh.minError);
  EXPECT_EQ(moved.maxError, fresh.maxError);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(moved.segmentMeans[k], fresh.segmentMeans[k]) << "segment " << k;
}
