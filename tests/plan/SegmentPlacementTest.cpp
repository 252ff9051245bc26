// Arranging, placing and committing fibula segments on the generated tiny
// case, whose fibula is a straight cylinder along z: the centre line runs
// along z with one point per slice 2/255 mandible units apart, and the
// offsets in mm become slices by trunc(256 * mm / 320).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "FakeUserInterface.h"
#include "TinyCaseDocument.h"
#include "PlanReadingHooks.h"
#include "TinyCaseTree.h"
#include "plan/AnalysisHooks.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/PlanGeometry.h"
#include "tools/casegen/CaseGeometry.h"

namespace fs = std::filesystem;

namespace {

const char* const kNoPlaneToFit = "近傍にフィットできる切断面が定義されていません。";
constexpr int kOffsetSlices = 60; // slices(75 mm)
constexpr int kGapSlices = 20;    // slices(25 mm)

void ExpectNear(const Vector3f& a, const Vector3f& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void ExpectIdentity(const Matrix4x4& m, float tol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m_val[i], i % 5 == 0 ? 1.0f : 0.0f, tol) << i;
}

// The tiny case loaded once; each test starts from a reset plan.
class TinyPlan : public ::testing::Test {
protected:
  static void SetUpTestSuite() { s_case = std::make_unique<TinyCaseDocument>(); }
  static void TearDownTestSuite() { s_case.reset(); }
  void SetUp() override {
    ASSERT_TRUE(s_case->loaded);
    s_case->ResetPlan();
  }

  static CRZBasicFrameworkDoc& Doc() { return *s_case->doc; }
  static const Vector3f& Centre(int slice) { return Doc().m_pFibulaCentreLine[slice]; }
  static int First() { return Doc().m_firstFibulaSlice; }

  // Picks the joints and arranges the segments.
  static bool Arrange(std::initializer_list<Vector3f> joints) {
    CRZBasicFrameworkDoc& d = Doc();
    d.m_segmentCount = static_cast<int>(joints.size()) - 1;
    int k = 0;
    for (const Vector3f& p : joints) d.m_mandibleRefPoints[k++] = p;
    d.m_mandibleRefPointCount = k;
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    return d.ArrangeSegments();
  }
  static bool Update() {
    std::lock_guard<AnalysisMutex> lock(Doc().m_analysisLock);
    return Doc().UpdateSegmentPlacement();
  }

  static inline std::unique_ptr<TinyCaseDocument> s_case;
};

} // namespace

// The hand-computed layout of the tiny fibula.
TEST_F(TinyPlan, SliceArithmetic) {
  const casegen::TinyExpectations e = casegen::ComputeTinyExpectations();
  EXPECT_EQ(Doc().SlicesFromMm(75.0f), kOffsetSlices);
  EXPECT_EQ(Doc().SlicesFromMm(25.0f), kGapSlices);
  EXPECT_EQ(First(), e.fibulaFirstSlice);
  ExpectNear(Centre(First() + 1) - Centre(First()), {0, 0, 2.0f / 255.0f}, 1e-6f);
}

// Two segments with joints 0.1 apart along x on the straight fibula: all
// joint normals are x, no turn, every cut normal is the fibula direction z;
// segment 0 starts 60 slices after the first slice and ends at the first
// slice more than 0.1 (12.75 slices) away, segment 1 starts 20 slices later.
// Facing ends are linked both ways; histories hold one identity.
TEST_F(TinyPlan, TwoSegmentArrangement) {
  ASSERT_TRUE(Arrange({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}}));
  const CRZBasicFrameworkDoc& d = Doc();
  const int s0 = First() + kOffsetSlices, e0 = s0 + 13, s1 = e0 + kGapSlices, e1 = s1 + 13;
  ASSERT_EQ(d.m_segments.size(), 2u);
  EXPECT_TRUE(d.m_bSegmentsArranged);
  EXPECT_EQ(d.m_cutPointCount, 4);
  EXPECT_EQ(d.m_cutPoints[0], Centre(s0));
  EXPECT_EQ(d.m_cutPoints[1], Centre(e0));
  EXPECT_EQ(d.m_cutPoints[2], Centre(s1));
  EXPECT_EQ(d.m_cutPoints[3], Centre(e1));
  for (int k = 0; k < 4; ++k) ExpectNear(d.m_cutNormals[k], {0, 0, 1}, 1e-6f);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(d.m_mandibleRefNormals[k], Vector3f(1, 0, 0));

  for (int s = 0; s < 2; ++s) {
    const FibulaSegment& seg = d.m_segments[static_cast<size_t>(s)];
    EXPECT_EQ(seg.m_index, s);
    for (int k = 0; k < 2; ++k) {
      const SegmentPlane& e = seg.m_endPlanes[static_cast<size_t>(k)];
      EXPECT_EQ(e.m_pSegment, &seg);
      EXPECT_EQ(e.m_initialPoint, d.m_mandibleRefPoints[s + k]);
      EXPECT_EQ(e.m_initialRefPoint, d.m_cutPoints[2 * s + k]);
      EXPECT_EQ(e.m_matrixHistory.size(), 1u);
    }
  }
  const auto& ends0 = d.m_segments[0].m_endPlanes;
  const auto& ends1 = d.m_segments[1].m_endPlanes;
  EXPECT_EQ(ends0[0].m_linkedSegment, -1);
  EXPECT_EQ(ends0[1].m_linkedSegment, 1);
  EXPECT_EQ(ends0[1].m_linkedEnd, 0);
  EXPECT_EQ(ends1[0].m_linkedSegment, 0);
  EXPECT_EQ(ends1[0].m_linkedEnd, 1);
  EXPECT_EQ(ends1[1].m_linkedSegment, -1);
  EXPECT_EQ(ends0[1].GetLinkedPlane(), &ends1[0]);
  for (const auto& h : d.m_cutMatrixHistory) EXPECT_EQ(h, std::vector<Matrix4x4>{Matrix4x4()});
  EXPECT_EQ(d.m_historyIndex, 0);
}

// The placement puts each end cut exactly one segment length from its start
// cut, maps each segment's mandible joints onto its fibula cut points with
// M * Minv = I, moves the segment models so that M takes them back to their
// rest place on the fibula, requests a refresh, marks the views changed and
// starts the worker.
TEST_F(TinyPlan, PlacementMapsJointsOntoCuts) {
  ASSERT_TRUE(Arrange({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}}));
  CRZBasicFrameworkDoc& d = Doc();
  d.m_bErrorRefreshPending = false;
  const uint64_t changes = d.ViewChangeCount();
  ASSERT_TRUE(Update());
  EXPECT_GT(d.ViewChangeCount(), changes);
  const int s0 = First() + kOffsetSlices, s1 = s0 + 13 + kGapSlices;
  EXPECT_EQ(d.m_cutPoints[0], Centre(s0));
  ExpectNear(d.m_cutPoints[1], Centre(s0) + Vector3f(0, 0, 0.1f), 1e-6f);
  EXPECT_EQ(d.m_cutPoints[2], Centre(s1));
  ExpectNear(d.m_cutPoints[3], Centre(s1) + Vector3f(0, 0, 0.1f), 1e-6f);
  for (int s = 0; s < 2; ++s) {
    const Matrix4x4& m = d.m_segmentMatrices[s];
    ExpectNear(m.TransformPoint(d.m_mandibleRefPoints[s]), d.m_cutPoints[2 * s], 1e-6f);
    ExpectNear(m.TransformPoint(d.m_mandibleRefPoints[s + 1]), d.m_cutPoints[2 * s + 1], 1e-6f);
    ExpectIdentity(m.Multiply(d.m_segmentInverseMatrices[s]), 1e-6f);
    ExpectNear(d.m_cutNormals[2 * s], {0, 0, 1}, 1e-6f);
    // Model 1 is the fibula model at rest; model 2 + s is segment s on the mandible.
    const TetraModel& rest = *d.m_pModels[1];
    const TetraModel& placed = *d.m_pModels[2 + s];
    ASSERT_EQ(rest.m_pVertices.size(), placed.m_pVertices.size());
    for (size_t v = 0; v < rest.m_pVertices.size(); ++v)
      ExpectNear(m.TransformPoint(placed.m_pVertices[v].m_pos), rest.m_pVertices[v].m_pos, 2e-6f);
  }
  EXPECT_TRUE(d.m_bErrorRefreshPending.load());
  EXPECT_GT(d.m_lastEditTime.load(), 0);
  EXPECT_TRUE(d.m_pWorkerThread);
}

// Element 11 of cut matrix 2 = 0.05 moves segment 1's start by
// trunc(256 * 0.05) = 12 slices; a roll turns the segment about its
// mandible axis and keeps its joints on their cuts.
TEST_F(TinyPlan, CutShiftAndRoll) {
  ASSERT_TRUE(Arrange({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}}));
  CRZBasicFrameworkDoc& d = Doc();
  d.m_cutMatrices[2].m_val[11] = 0.05f;
  d.m_segments[1].m_rotateAngle = 30.0f;
  ASSERT_TRUE(Update());
  const int s1 = First() + kOffsetSlices + 13 + kGapSlices + 12;
  EXPECT_EQ(d.m_cutPoints[2], Centre(s1));
  const Matrix4x4& m = d.m_segmentMatrices[1];
  ExpectNear(m.TransformPoint(d.m_mandibleRefPoints[2]), d.m_cutPoints[3], 1e-6f);
  // The roll turns the mandible's y direction about x (right-hand) before x
  // goes onto z by a quarter turn about -y, which takes z to -x.
  const float roll = 30.0f * 3.1415f / 180.0f;
  ExpectNear(m.TransformDirection({1, 0, 0}), {0, 0, 1}, 1e-6f);
  ExpectNear(m.TransformDirection({0, 1, 0}), {-std::sin(roll), std::cos(roll), 0}, 1e-6f);
}

// Three segments: the cut normals at the inner joint 2 are the fibula
// direction turned by half the joint angle either way.
TEST_F(TinyPlan, ThreeSegmentArrangementIsSymmetric) {
  ASSERT_TRUE(Arrange({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0.1f}}));
  const CRZBasicFrameworkDoc& d = Doc();
  ASSERT_EQ(d.m_segments.size(), 3u);
  EXPECT_EQ(d.m_cutPointCount, 6);
  const Vector3f a1(0, 0, 1), n1 = d.m_mandibleRefNormals[1], n2 = d.m_mandibleRefNormals[2];
  ExpectNear(n2, Normalized({0.2f, 0, 0.1f}), 1e-6f);
  const float t = std::acos(n1.Dot(n2));
  const Vector3f d2 = d.m_cutNormals[2], d3 = d.m_cutNormals[3];
  EXPECT_NEAR(d2.Dot(a1), std::cos(t / 2), 1e-5f);
  EXPECT_NEAR(d3.Dot(a1), std::cos(t / 2), 1e-5f);
  EXPECT_NEAR(d2.Dot(d3), std::cos(t), 1e-5f);
  ExpectNear(Normalized(d2 + d3), a1, 1e-5f);
  EXPECT_GT((d2 - d3).Length(), 0.1f);
  ExpectNear(d.m_cutNormals[5], a1, 1e-6f);
  EXPECT_EQ(d.m_segments[2].m_endPlanes[0].m_linkedSegment, 1);
  const int s2 = First() + kOffsetSlices + 13 + kGapSlices + 13 + kGapSlices;
  EXPECT_EQ(d.m_cutPoints[4], Centre(s2));
}

// A segment whose mandible axis points against the fibula direction turns
// half a turn: no NaN anywhere, and its joints still land on its cuts.
TEST_F(TinyPlan, OppositeDirectionsTurnHalfATurn) {
  ASSERT_TRUE(Arrange({{0, 0, 0.1f}, {0, 0, 0}, {0.1f, 0, 0}}));
  ASSERT_TRUE(Update());
  const CRZBasicFrameworkDoc& d = Doc();
  for (int s = 0; s < 2; ++s) {
    ASSERT_TRUE(IsFinite(d.m_segmentMatrices[s]));
    ASSERT_TRUE(IsFinite(d.m_segmentInverseMatrices[s]));
    ExpectNear(d.m_segmentMatrices[s].TransformPoint(d.m_mandibleRefPoints[s + 1]), d.m_cutPoints[2 * s + 1], 1e-5f);
  }
  for (const Vector3f& n : d.m_cutNormals) EXPECT_TRUE(IsFinite(n));
  for (const MeshVertex& v : d.m_pModels[2]->m_pVertices) EXPECT_TRUE(IsFinite(v.m_pos));
}

// A placement whose cut would leave the centre line is refused as a whole:
// the edit is undone (cut matrix, end-plane matrix and its current history
// entry), nothing is recomputed, no refresh is requested; a commit then
// stores the plan as it was.
TEST_F(TinyPlan, PlacementOffTheFibulaIsRefused) {
  ASSERT_TRUE(Arrange({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}}));
  ASSERT_TRUE(Update());
  CRZBasicFrameworkDoc& d = Doc();
  const Vector3f cuts[4] = {d.m_cutPoints[0], d.m_cutPoints[1], d.m_cutPoints[2], d.m_cutPoints[3]};
  const Matrix4x4 placement = d.m_segmentMatrices[1];
  d.m_bErrorRefreshPending = false;

  d.m_cutMatrices[2].m_val[11] = 1.0f; // 256 slices further: past the last slice
  EXPECT_FALSE(Update());
  EXPECT_EQ(d.m_cutMatrices[2], Matrix4x4());

  // An end moved so far that the segment no longer fits on the fibula.
  SegmentPlane& end = d.m_segments[1].m_endPlanes[1];
  const Vector3f point = end.m_point;
  Matrix4x4 step;
  step.m_val[3] = 2.0f;
  end.m_initialPoint = end.m_point;
  end.HistoryEntry(d.m_historyIndex) = step;
  end.m_matrix = step;
  EXPECT_FALSE(Update());
  EXPECT_EQ(end.m_matrix, Matrix4x4());
  EXPECT_EQ(end.m_matrixHistory[0], Matrix4x4());
  EXPECT_EQ(end.m_point, point);

  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.m_cutPoints[k], cuts[k]);
  EXPECT_EQ(d.m_segmentMatrices[1], placement);
  EXPECT_FALSE(d.m_bErrorRefreshPending.load());
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.CommitPlanStep();
  }
  EXPECT_EQ(end.m_matrixHistory.back(), Matrix4x4());
  EXPECT_EQ(d.m_cutMatrixHistory[2].back(), Matrix4x4());
}

// An edit matrix whose block is no rotation (singular, near-singular,
// scaled) would give its end a normal of another length, zero when singular,
// which a saved profile cannot take back: the placement is refused and the
// edit undone, so a commit never stores one.
TEST_F(TinyPlan, PlacementWithoutRotationIsRefused) {
  ASSERT_TRUE(Arrange({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}}));
  ASSERT_TRUE(Update());
  CRZBasicFrameworkDoc& d = Doc();
  SegmentPlane& end = d.m_segments[0].m_endPlanes[0];
  const Vector3f normal = end.m_normal;
  const float blocks[][9] = {{0, 0, 0, 0, 1, 0, 0, 0, 1},
                             {1, 0, 0, 0, -4e-7f, 0, 0, 0, 1},
                             {2, 0, 0, 0, 2, 0, 0, 0, 2},
                             {1, 0, 0, 0.5f, 1, 0, 0, 0, 1}};
  for (const auto& block : blocks) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) end.m_matrix.m_val[4 * i + j] = block[3 * i + j];
    EXPECT_FALSE(Update());
    EXPECT_EQ(end.m_matrix, Matrix4x4());
    EXPECT_EQ(end.m_normal, normal);
  }
  Matrix4x4 turn;
  turn.SetRotation(30.0f, {0, 0, 1});
  end.m_matrix = turn;
  EXPECT_TRUE(Update());
  EXPECT_NEAR(end.m_normal.Length(), 1.0f, 1e-6f);
}

// An arrangement that would read past the centre line is refused.
TEST_F(TinyPlan, ArrangementOffTheFibulaIsRefused) {
  Doc().m_firstSegmentOffset = 400.0f; // longer than the fibula
  EXPECT_FALSE(Arrange({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}}));
  EXPECT_TRUE(Doc().m_segments.empty());
  EXPECT_FALSE(Doc().m_bSegmentsArranged);
  Doc().m_firstSegmentOffset = 75.0f;
  // A segment longer than the rest of the fibula.
  EXPECT_FALSE(Arrange({{0, 0, 0}, {1.5f, 0, 0}, {1.6f, 0, 0}}));
  EXPECT_TRUE(Doc().m_segments.empty());
  Doc().m_mandibleRefPointCount = 2; // one joint short
  Doc().m_segmentCount = 2;
  std::lock_guard<AnalysisMutex> lock(Doc().m_analysisLock);
  EXPECT_FALSE(Doc().ArrangeSegments());
}

// Committing before segments exist does nothing; two commits from a fresh
// arrangement leave three entries in the histories of the ends and of the
// four cuts of two segments (the two unused cut histories are left alone),
// the index at 2, and save the profile each time.
TEST_F(TinyPlan, CommitPlanStep) {
  CRZBasicFrameworkDoc& d = Doc();
  const std::string profile = s_case->tree.CaseFolder() + "profile.ini";
  fs::remove(profile);
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.CommitPlanStep();
  }
  EXPECT_EQ(d.m_historyIndex, 0);
  EXPECT_FALSE(fs::exists(profile));

  ASSERT_TRUE(Arrange({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}}));
  ASSERT_TRUE(Update());
  const size_t unused[2] = {d.m_cutMatrixHistory[4].size(), d.m_cutMatrixHistory[5].size()};
  Matrix4x4 turn;
  turn.SetRotation(10.0f, {0, 0, 1});
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.CommitPlanStep();
    d.m_segments[0].m_endPlanes[0].m_matrix = turn;
    d.CommitPlanStep();
  }
  EXPECT_EQ(d.m_historyIndex, 2);
  EXPECT_TRUE(fs::exists(profile));
  for (const FibulaSegment& s : d.m_segments)
    for (const SegmentPlane& e : s.m_endPlanes) EXPECT_EQ(e.m_matrixHistory.size(), 3u);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(d.m_cutMatrixHistory[j].size(), 3u);
  EXPECT_EQ(d.m_cutMatrixHistory[4].size(), unused[0]);
  EXPECT_EQ(d.m_cutMatrixHistory[5].size(), unused[1]);
  EXPECT_EQ(d.m_segments[0].m_endPlanes[0].m_matrixHistory[2], turn);
  EXPECT_EQ(d.CutHistoryEntry(5), Matrix4x4());
}

// An end 0.05 from a cutting plane whose normal is 30 degrees off the end's
// normal and whose point is 0.2 away fits: it slides along the segment axis
// into the plane and takes the plane's normal, and its joint records follow.
// At 0.3 from the plane's point nothing fits and the message says so (after
// the lock is released). Moving the fitted plane refits the end.
TEST_F(TinyPlan, FitEndPlaneToCuttingPlane) {
  ASSERT_TRUE(Arrange({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}}));
  ASSERT_TRUE(Update());
  CRZBasicFrameworkDoc& d = Doc();
  const Vector3f p(0.1f, 0, 0), n(std::cos(3.1415927f / 6), 0, std::sin(3.1415927f / 6));
  auto planeAt = [&](float distanceToPoint) {
    CuttingPlane c(&d, nullptr);
    const float w = std::sqrt(distanceToPoint * distanceToPoint - 0.05f * 0.05f);
    EXPECT_TRUE(c.Set(p - n * 0.05f + Vector3f(0, w, 0), n, {0, 1, 0}, true));
    return c;
  };

  d.m_cuttingPlanes.assign(1, planeAt(0.3f));
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.FitEndPlaneToCuttingPlane(0, 1);
    EXPECT_TRUE(s_case->ui.messages.empty());
  }
  EXPECT_EQ(s_case->ui.messages, std::vector<std::string>{kNoPlaneToFit});
  EXPECT_EQ(d.m_segments[0].m_endPlanes[1].m_fitCutPlane, -1);
  EXPECT_EQ(d.m_segments[0].m_endPlanes[1].m_point, p);

  d.m_cuttingPlanes.assign(1, planeAt(0.2f));
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.FitEndPlaneToCuttingPlane(0, 1);
  }
  const SegmentPlane& end = d.m_segments[0].m_endPlanes[1];
  EXPECT_EQ(end.m_fitCutPlane, 0);
  ExpectNear(end.m_point, {0.1f - 0.05f / n.x, 0, 0}, 1e-6f);
  ExpectNear(end.m_normal, n, 1e-6f);
  EXPECT_EQ(end.m_matrix, Matrix4x4());
  EXPECT_EQ(d.m_mandibleRefPoints[1], end.m_point);
  EXPECT_EQ(d.m_mandibleRefNormals[1], end.m_normal);
  EXPECT_EQ(d.m_segments[1].m_endPlanes[0].m_point, p) << "the linked end is not moved by a fit";
  EXPECT_EQ(s_case->ui.messages.size(), 1u);

  CuttingPlane& c = d.m_cuttingPlanes[0];
  c.m_point += n * 0.01f;
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    ASSERT_TRUE(c.Update());
  }
  ExpectNear(end.m_point, {0.1f - 0.04f / n.x, 0, 0}, 1e-5f);
}

// The first placement starts the one worker; placements made under the lock
// while it reads the plan share nothing unguarded; closing the document
// stops it.
TEST(PlacementWorker, StartsOnceAndReadsUnderTheLock) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  PlanReadingHooks hooks;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
  CRZBasicFrameworkDoc& d = *doc;
  EXPECT_FALSE(d.m_pWorkerThread);
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_mandibleRefPoints[0] = {0, 0, 0};
    d.m_mandibleRefPoints[1] = {0.1f, 0, 0};
    d.m_mandibleRefPoints[2] = {0.2f, 0, 0};
    d.m_mandibleRefPointCount = 3;
    ASSERT_TRUE(d.ArrangeSegments());
    ASSERT_TRUE(d.UpdateSegmentPlacement());
  }
  ASSERT_TRUE(d.m_pWorkerThread);
  const std::jthread* worker = d.m_pWorkerThread.get();
  for (int i = 0; i < 2000 && hooks.turns.load() < 5; ++i) {
    {
      std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
      SegmentPlane& e = d.m_segments[1].m_endPlanes[1];
      e.m_matrix.m_val[3] = 0.0001f * static_cast<float>(i % 100);
      ASSERT_TRUE(d.UpdateSegmentPlacement());
      if (i % 10 == 0) d.CommitPlanStep();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_GE(hooks.turns.load(), 5);
  EXPECT_EQ(d.m_pWorkerThread.get(), worker);
  doc.reset();
}
