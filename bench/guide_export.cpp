// Generating and writing the fibula cutting guide on the demo case with its
// two segments arranged (the plan the case generator writes): bone range,
// wall extents, marking, slots, region grow, marching cubes, smoothing, the
// walls and bars, then guide.stl and guide_with_fib.stl. The fibula surface
// is generated once before timing (the guide's file holds it first). The
// demo case is loaded once, into a document without views.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "DemoCase.h"
#include "core/Parallel.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace {

// The fibula surface is made once: the guide's second file holds it first.
struct GuidePlan : PlannedDemo {
  GuidePlan() : PlannedDemo("guide") {
    if (!doc->GenerateFibulaSurface()) throw std::runtime_error("no fibula surface");
  }
};

GuidePlan& Plan() {
  static GuidePlan plan;
  return plan;
}

double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void BM_FibulaGuideExport(benchmark::State& state) {
  CRZBasicFrameworkDoc& d = *Plan().doc;
  SetParallelThreadCount(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const SurfaceExportResult r = d.ExportFibulaGuide();
    if (!r.written) state.SkipWithError(r.reason.c_str());
  }
  state.counters["triangles"] = d.m_guideMesh.m_nTriangle;
  SetParallelThreadCount(0);
}

} // namespace

BENCHMARK(BM_FibulaGuideExport)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

BENCHMARK_MAIN();
