// The plan edits that run while the user drags: one segment placement (end
// planes, cut points on the demo fibula's centre line, the four segment
// models re-read and moved, segment matrices, cut normals), as every mouse
// move of a segment edit runs it; and one profile save of a full plan (three
// segments, cutting planes, lengths, a vessel path) by atomic replace of the
// file in the temporary folder. The demo case is loaded once, into a
// document without views.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "DemoCase.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace {

// The demo case loaded once per process, with a three-segment plan.
struct DemoPlan : LoadedDemo {
  DemoPlan() : LoadedDemo("plan") {
    CRZBasicFrameworkDoc& d = *doc;
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_segmentCount = 3;
    const Vector3f joints[4] = {
        {-0.25f, -0.05f, -0.12f}, {-0.12f, -0.2f, -0.12f}, {0.1f, -0.2f, -0.12f}, {0.24f, -0.04f, -0.12f}};
    for (int k = 0; k < 4; ++k) d.m_mandibleRefPoints[k] = joints[k];
    d.m_mandibleRefPointCount = 4;
    if (!d.ArrangeSegments() || !d.UpdateSegmentPlacement()) throw std::runtime_error("the demo plan did not fit");

    d.m_mandiblePlane.m_points = {
        {0.2f, 0.0f, -0.2f}, {0.0f, 0.1f, -0.21f}, {-0.2f, 0.0f, -0.2f}, {0.0f, -0.1f, -0.19f}};
    d.m_mandiblePlane.FitToPoints(d.m_mandibleBoxCentre);
    for (int k = 0; k < 4; ++k) {
      CuttingPlane c(&d, nullptr);
      c.Set({0.05f * static_cast<float>(k), -0.1f, -0.1f}, {0.6f, 0.0f, 0.8f}, {0, 1, 0}, true);
      d.m_cuttingPlanes.push_back(c);
    }
    for (int k = 0; k < 4; ++k) {
      LengthLabel label;
      label.m_p0 = {0.01f * static_cast<float>(k), 0.0f, 0.0f};
      label.m_p1 = {0.0f, 0.02f * static_cast<float>(k), 0.1f};
      d.m_measureTool.m_lengthLabels.push_back(label);
    }
    for (int k = 0; k < 100; ++k) d.m_vesselPath.m_pathPoints.push_back({0.001f * static_cast<float>(k), 0.0f, 0.2f});
  }
};

DemoPlan& Plan() {
  static DemoPlan plan;
  return plan;
}

double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// A rotation drag of the middle segment's end: each move re-bases the end
// and turns it by a small step about the view axis, then places the plan.
void BM_UpdateSegmentPlacement(benchmark::State& state) {
  CRZBasicFrameworkDoc& d = *Plan().doc;
  int step = 0;
  for (auto _ : state) {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    SegmentPlane& e = d.m_segments[1].m_endPlanes[1];
    e.m_initialPoint = e.m_point;
    e.m_initialNormal = e.m_normal;
    e.HistoryEntry(d.m_historyIndex).SetIdentity();
    e.m_matrix.SetRotation((step++ % 2 == 0) ? 0.2f : -0.2f, d.m_mainEyeDir);
    e.SyncLinkedPlane();
    if (!d.UpdateSegmentPlacement()) state.SkipWithError("placement refused");
  }
}
BENCHMARK(BM_UpdateSegmentPlacement)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", MinOf);

void BM_SaveProfile(benchmark::State& state) {
  CRZBasicFrameworkDoc& d = *Plan().doc;
  for (auto _ : state) {
    if (!d.SaveProfile(d.m_profilePath)) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(Plan().tree.root + "case/profile.ini"));
}
BENCHMARK(BM_SaveProfile)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", MinOf);

} // namespace

BENCHMARK_MAIN();
