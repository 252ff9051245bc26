// The automatic search of a segment end on the generated tiny case with two
// segments arranged along the arch (one model unit = 160 mm, moves of
// 0.5 mm, three steps): the search driven pass by pass with injected scores
// (the decisions, the stops, the pass count, a restart) and with real
// shape-error passes from a misplaced end. The searched end is end 1 of
// segment 0, linked to end 0 of segment 1.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ArchScene.h"
#include "analysis/InstalledAnalysis.h"
#include "analysis/AutoSearch.h"
#include "analysis/ShapeError.h"
#include "TestFiles.h"
#include "core/AppPaths.h"
#include "plan/TinyCaseDocument.h"

namespace {

constexpr float kMove = 0.5f / 160.0f; // one trial move, model units

class AutoSearch : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_case = std::make_unique<TinyCaseDocument>();
    ASSERT_TRUE(s_case->loaded);
    std::string why;
    ASSERT_TRUE(archscene::Prepare(Doc(), why)) << why;
    Doc().StopAnalysisWorker();
    std::lock_guard<AnalysisMutex> lock(Doc().m_analysisLock);
    s_start = End().m_point;
    s_startNormal = End().m_normal;
  }
  static void TearDownTestSuite() { s_case.reset(); }

  // Every test starts with the end where the arrangement put it, selected.
  void SetUp() override {
    CRZBasicFrameworkDoc& d = Doc();
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_analyzer.m_bAutoSearchRunning = false;
    d.m_selectedSegment = 0;
    d.m_selectedSegmentEnd = 1;
    MoveEnd(s_start - End().m_point, s_startNormal);
  }
  void TearDown() override { Doc().StopAnalysisWorker(); }

  static CRZBasicFrameworkDoc& Doc() { return *s_case->doc; }
  static SegmentPlane& End() { return Doc().m_segments[0].m_endPlanes[1]; }
  static SegmentPlane& Linked() { return Doc().m_segments[1].m_endPlanes[0]; }

  // Moves the end by t with the given normal, as a drag does (lock held).
  static void MoveEnd(const Vector3f& t, const Vector3f& normal) {
    SegmentPlane& e = End();
    e.m_initialPoint = e.m_point;
    e.m_initialNormal = normal;
    e.m_normal = normal;
    e.HistoryEntry(Doc().m_historyIndex).SetIdentity();
    e.m_matrix.SetIdentity();
    e.m_matrix.m_val[3] = t.x;
    e.m_matrix.m_val[7] = t.y;
    e.m_matrix.m_val[11] = t.z;
    e.SyncLinkedPlane();
    Doc().UpdateSegmentPlacement();
  }

  // A pass's result: the injected score of the end's point, or (none given)
  // a real shape-error pass.
  using Score = std::function<float(const Vector3f& point)>;

  struct Run {
    int passes = 0;
    int redraws = 0; // steps that asked for a picture
  };

  // Starts a search and alternates passes and steps until it stops or
  // maxPasses passes ran; after every step the linked end stands on the end.
  // detail false: as AutoSearch_DrawDetail=0.
  static Run Search(const Score& score, int maxPasses = 100, bool start = true, bool detail = true) {
    CRZBasicFrameworkDoc& d = Doc();
    ShapeAnalyzer& a = d.m_analyzer;
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    if (start) StartAutoSearch(d);
    a.m_bDrawDetail = detail;
    Run run;
    while (a.m_bAutoSearchRunning && run.passes < maxPasses) {
      if (score) {
        SearchCandidate result;
        result.m_score = score(End().m_point);
        RecordSearchResult(d, result);
      } else {
        ComputeShapeError(d);
      }
      ++run.passes;
      bool redraw = true;
      StepAutoSearch(d, redraw);
      run.redraws += redraw;
      EXPECT_EQ(Linked().m_point, End().m_point) << "after pass " << run.passes;
      EXPECT_EQ(Linked().m_normal, End().m_normal) << "after pass " << run.passes;
    }
    return run;
  }

  static Vector3f Up() {
    Vector3f n = Doc().m_mandiblePlane.m_normal;
    n.Normalize();
    return n;
  }

  static inline std::unique_ptr<TinyCaseDocument> s_case;
  static inline Vector3f s_start, s_startNormal;
};

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-6f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-6f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-6f) << what;
}

} // namespace

// Scores that grow towards a point 1.5 mm above the start: trial 3 (up) wins
// three steps in a row, and the search stops after the third decision with
// the end there, having run 1 + 4 x 3 passes. Without detail drawing only
// the three decisions ask for a picture.
TEST_F(AutoSearch, ImprovingStepsMoveTheEndAndStopAfterTheLast) {
  const Vector3f target = s_start + Up() * (3.0f * kMove);
  for (bool detail : {true, false}) {
    SetUp();
    const Run run = Search([&](const Vector3f& p) { return -(p - target).Length(); }, 100, true, detail);
    EXPECT_FALSE(Doc().m_analyzer.m_bAutoSearchRunning);
    EXPECT_EQ(run.passes, 1 + 4 * 3);
    EXPECT_EQ(run.redraws, detail ? run.passes : 3);
    EXPECT_EQ(Doc().m_analyzer.m_searchStep, 3);
    EXPECT_EQ(Doc().m_analyzer.m_lastDecision, 3);
    ExpectNear(End().m_point, target, "end");
    EXPECT_EQ(End().m_normal, s_startNormal);
  }
}

// A score that no trial beats (equal everywhere, or lower away from the
// start): the first decision is "no improvement" and the end returns
// exactly to its start. After one improving step the end returns exactly to
// that step's winner.
TEST_F(AutoSearch, NoImprovementReturnsExactlyToTheBase) {
  for (const Score& score : {Score([](const Vector3f&) { return 1.0f; }),
                             Score([](const Vector3f& p) { return -(p - s_start).Length(); })}) {
    const Run run = Search(score);
    EXPECT_FALSE(Doc().m_analyzer.m_bAutoSearchRunning);
    EXPECT_EQ(run.passes, 5);
    EXPECT_EQ(Doc().m_analyzer.m_lastDecision, AUTOSEARCH_NO_IMPROVEMENT);
    EXPECT_EQ(End().m_point, s_start);
    EXPECT_EQ(End().m_normal, s_startNormal);
  }

  const Vector3f once = s_start + Up() * kMove;
  const Run run = Search([&](const Vector3f& p) { return -(p - once).Length(); });
  EXPECT_EQ(run.passes, 9);
  EXPECT_EQ(Doc().m_analyzer.m_lastDecision, AUTOSEARCH_NO_IMPROVEMENT);
  EXPECT_EQ(End().m_point, Doc().m_analyzer.m_basePlanePoint);
  ExpectNear(End().m_point, once, "end");
}

// Two trials tying for the best: the lower index wins.
TEST_F(AutoSearch, EqualBestTrialsTakeTheLowerIndex) {
  Search([&](const Vector3f& p) { return (p - s_start).Length() > 0.0f ? 2.0f : 1.0f; }, 5);
  EXPECT_EQ(Doc().m_analyzer.m_lastDecision, 0);
}

// A search interrupted after a trial was applied (a middle press), then
// started again: the new search applies its own trials and completes.
TEST_F(AutoSearch, ARestartAfterAnInterruptedSearchCompletes) {
  const auto flat = [](const Vector3f&) { return 1.0f; };
  Search(flat, 3);
  ASSERT_TRUE(Doc().m_analyzer.m_bAutoSearchRunning);
  ASSERT_GE(Doc().m_analyzer.m_appliedCandidate, 0);
  Doc().m_analyzer.m_bAutoSearchRunning = false;
  const Run run = Search(flat);
  EXPECT_FALSE(Doc().m_analyzer.m_bAutoSearchRunning);
  EXPECT_EQ(run.passes, 5);
  EXPECT_EQ(End().m_point, Doc().m_analyzer.m_basePlanePoint);
}

// Stops: an end normal parallel to the Step1 normal (no direction along the
// plane) ends the search at its base; the selection of another end stops it
// where the end stands; AutoSearch = 0 starts nothing.
TEST_F(AutoSearch, StopsWithoutATrialDirectionOrWhenTheSelectionChanges) {
  {
    std::lock_guard<AnalysisMutex> lock(Doc().m_analysisLock);
    MoveEnd(Vector3f(), Up());
  }
  const Vector3f base = End().m_point;
  Run run = Search([](const Vector3f&) { return 1.0f; });
  EXPECT_FALSE(Doc().m_analyzer.m_bAutoSearchRunning);
  EXPECT_EQ(run.passes, 1);
  EXPECT_EQ(End().m_point, base);
  {
    std::lock_guard<AnalysisMutex> lock(Doc().m_analysisLock);
    MoveEnd(Vector3f(), s_startNormal);
  }

  // The start asks for the pass that scores its base.
  Doc().m_bErrorRefreshPending = false;
  {
    std::lock_guard<AnalysisMutex> lock(Doc().m_analysisLock);
    StartAutoSearch(Doc());
  }
  EXPECT_TRUE(Doc().m_bErrorRefreshPending.load());
  Search([](const Vector3f&) { return 1.0f; }, 2, false);
  ASSERT_TRUE(Doc().m_analyzer.m_bAutoSearchRunning);
  const Vector3f trial = End().m_point;
  Doc().m_selectedSegment = 1;
  Doc().m_selectedSegmentEnd = 0;
  run = Search({}, 100, false);
  EXPECT_FALSE(Doc().m_analyzer.m_bAutoSearchRunning);
  EXPECT_EQ(run.passes, 1);
  EXPECT_EQ(End().m_point, trial);

  const std::string settings = ReadText(g_strSettingsIni);
  WriteText(g_strSettingsIni, "[AppData]\nAutoSearch=0\n");
  run = Search([](const Vector3f&) { return 1.0f; });
  WriteText(g_strSettingsIni, settings);
  EXPECT_EQ(run.passes, 0);
}

// The score of a result: a cut area of 0 gives a ratio of 0, no valid cell
// never wins, a mean error of 0 stays finite.
TEST_F(AutoSearch, ScoresStayFinite) {
  CRZBasicFrameworkDoc& d = Doc();
  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  ComputeShapeError(d);
  SegmentScanData& s = d.m_analyzer.m_scan;
  const SearchCandidate real = ScoreShapeErrorResult(d, 0);
  EXPECT_GT(real.m_areaRatio, 0.0f);
  EXPECT_FLOAT_EQ(real.m_score, 3.0f * s.m_reconArea / s.m_cutArea + 1.0f / s.m_meanError);

  const float cut = s.m_cutArea, mean = s.m_meanError;
  s.m_cutArea = 0.0f;
  s.m_meanError = 0.0f;
  const SearchCandidate perfect = ScoreShapeErrorResult(d, 0);
  EXPECT_EQ(perfect.m_areaRatio, 0.0f);
  EXPECT_TRUE(std::isfinite(perfect.m_score));
  EXPECT_GT(perfect.m_score, real.m_score);

  const size_t cells = static_cast<size_t>(s.m_gridWidth) * static_cast<size_t>(s.m_gridHeight);
  std::fill_n(s.m_pValidMask.get(), cells, uint8_t{0});
  EXPECT_EQ(ScoreShapeErrorResult(d, 0).m_score, std::numeric_limits<float>::lowest());
  s.m_cutArea = cut;
  s.m_meanError = mean;
}

// Real passes from an end 2 mm below its arranged place: the base's score
// never falls, the end ends better than it started, and the linked end
// stands on it after every step (checked by Search).
TEST_F(AutoSearch, ASearchFromAMisplacedEndImprovesTheScore) {
  CRZBasicFrameworkDoc& d = Doc();
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    MoveEnd(Up() * (-2.0f / 160.0f), s_startNormal);
  }
  ShapeAnalyzer& a = d.m_analyzer;
  float first = 0.0f, last = 0.0f;
  int decisions = 0;
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    StartAutoSearch(d);
  }
  for (int pass = 0; pass < 20 && a.m_bAutoSearchRunning; ++pass) {
    const int step = a.m_searchStep;
    const Run run = Search({}, 1, false);
    ASSERT_EQ(run.passes, 1);
    if (pass == 0) first = last = a.m_baseCandidate.m_score;
    if (a.m_searchStep != step) {
      ++decisions;
      EXPECT_GE(a.m_baseCandidate.m_score, last);
      last = a.m_baseCandidate.m_score;
    }
  }
  EXPECT_FALSE(a.m_bAutoSearchRunning);
  EXPECT_GE(decisions, 1);
  EXPECT_GT(last, first);
}

// The search as the program runs it: the analysis worker's passes and the
// main view's steps on its ticks, on two threads, until the search stops.
TEST(AutoSearchWorker, RunsToItsEndWithTheWorker) {
  InstalledAnalysis hooks;
  TinyCaseDocument c;
  ASSERT_TRUE(c.loaded);
  CRZBasicFrameworkDoc& d = *c.doc;
  std::string why;
  ASSERT_TRUE(archscene::Prepare(d, why)) << why;
  const SegmentPlane& end = d.m_segments[0].m_endPlanes[1];
  const SegmentPlane& linked = d.m_segments[1].m_endPlanes[0];
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_selectedSegment = 0;
    d.m_selectedSegmentEnd = 1;
    StartAutoSearch(d);
  }
  // Ticks of 10 ms; the cap only ends a search that would never stop.
  for (int tick = 0; tick < 6000 && d.m_analyzer.m_bAutoSearchRunning; ++tick) {
    {
      std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
      bool redraw = true;
      StepAutoSearch(d, redraw);
      ASSERT_EQ(linked.m_point, end.m_point);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(d.m_analyzer.m_bAutoSearchRunning);
  EXPECT_GE(d.m_analyzer.m_searchStep, 1);
  d.StopAnalysisWorker();
}
