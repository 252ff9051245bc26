// The analysis passes the worker runs while the user edits, on the demo case
// with two segments arranged along the arch (into a document without
// views): one shape-error pass (rays and march samples per second), its
// fixed memory work alone (clearing the working error volume and mask,
// comparing with the published volume and copying both, on the fibula's
// 256^3 grid), one pre-operative surface pass, and one step of the automatic
// search of a segment end (its four trial passes and the moves of the end).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "DemoCase.h"
#include "analysis/ArchScene.h"
#include "analysis/AutoSearch.h"
#include "analysis/PreopSurface.h"
#include "analysis/ShapeError.h"
#include "analysis/SurfPosCasting.h"
#include "core/Parallel.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace {

struct DemoAnalysis {
  DemoTree tree{"analysis"};
  DiscardingGraphics graphics;
  std::unique_ptr<CRZBasicFrameworkDoc> doc; // goes before the tree's files

  DemoAnalysis() {
    doc = std::make_unique<CRZBasicFrameworkDoc>();
    doc->SetCaseGraphics(&graphics);
    if (!doc->LoadCase(tree.RawPath(), false)) throw std::runtime_error("the demo case did not load");
    std::string why;
    if (!archscene::Prepare(*doc, why)) throw std::runtime_error(why);
  }
};

DemoAnalysis& Demo() {
  static DemoAnalysis demo;
  return demo;
}

double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Rays and march samples per second of the casts made since before.
void SetRayRates(benchmark::State& state, const SurfPosTotals& before) {
  const SurfPosTotals after = SurfPosCounts();
  state.counters["rays/s"] =
      benchmark::Counter(static_cast<double>(after.rays - before.rays), benchmark::Counter::kIsRate);
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(after.samples - before.samples), benchmark::Counter::kIsRate);
  state.counters["rays"] = static_cast<double>(after.rays - before.rays) / static_cast<double>(state.iterations());
}

void BM_ShapeErrorPass(benchmark::State& state) {
  CRZBasicFrameworkDoc& d = *Demo().doc;
  const SurfPosTotals before = SurfPosCounts();
  for (auto _ : state) {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    ComputeShapeError(d);
  }
  SetRayRates(state, before);
  state.counters["threads"] = ParallelThreadCount();
}
BENCHMARK(BM_ShapeErrorPass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", MinOf);

// The clearing, comparison and copies of a pass alone (the working volume
// is cleared, so the comparison finds a difference and both are copied).
void BM_ShapeErrorMemoryWork(benchmark::State& state) {
  CRZBasicFrameworkDoc& d = *Demo().doc;
  for (auto _ : state) {
    ClearErrorWork(d);
    d.m_fibulaErrorVolume.Bytes()[0] = 1;
    benchmark::DoNotOptimize(PublishErrorWork(d));
  }
  state.counters["voxels"] = static_cast<double>(d.m_pFibulaVolume->VoxelCount());
}
BENCHMARK(BM_ShapeErrorMemoryWork)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", MinOf);

void BM_PreopSurfacePass(benchmark::State& state) {
  CRZBasicFrameworkDoc& d = *Demo().doc;
  const SurfPosTotals before = SurfPosCounts();
  for (auto _ : state) {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    ComputePreopSurface(d);
  }
  SetRayRates(state, before);
}
BENCHMARK(BM_PreopSurfacePass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", MinOf);

// One search step of the joint between the two segments: the four trials,
// each applied (placement update) and scored by a shape-error pass, and the
// decision applied. The search's start and base pass are not timed; the end
// goes back to its place after every step.
void BM_SearchStep(benchmark::State& state) {
  CRZBasicFrameworkDoc& d = *Demo().doc;
  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  d.m_selectedSegment = 0;
  d.m_selectedSegmentEnd = 1;
  const SegmentPlane end = d.m_segments[0].m_endPlanes[1];
  const SegmentPlane linked = d.m_segments[1].m_endPlanes[0];
  bool redraw = true;
  for (auto _ : state) {
    state.PauseTiming();
    d.m_segments[0].m_endPlanes[1] = end;
    d.m_segments[1].m_endPlanes[0] = linked;
    d.UpdateSegmentPlacement();
    StartAutoSearch(d);
    ComputeShapeError(d);
    state.ResumeTiming();
    for (int trial = 0; trial < 4; ++trial) {
      StepAutoSearch(d, redraw);
      ComputeShapeError(d);
    }
    StepAutoSearch(d, redraw);
    if (d.m_analyzer.m_searchStep != 1) state.SkipWithError("the step made no decision");
  }
  d.m_analyzer.m_bAutoSearchRunning = false;
  d.m_segments[0].m_endPlanes[1] = end;
  d.m_segments[1].m_endPlanes[0] = linked;
  d.UpdateSegmentPlacement();
  state.counters["threads"] = ParallelThreadCount();
}
BENCHMARK(BM_SearchStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ComputeStatistics("min", MinOf);

} // namespace

BENCHMARK_MAIN();
