// One surface export on the demo case with its two segments arranged (the
// plan the case generator writes): the fibula surface and the pre-operative
// mandible surface, each generated (opacity field, marching cubes, three
// smoothing passes, the grooves at the cuts, normals) and written as ASCII
// STL into the case folder in the temporary tree. The demo case is loaded
// once, into a document without views.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DemoCase.h"
#include "core/Parallel.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace {

PlannedDemo& Plan() {
  static PlannedDemo plan("export");
  return plan;
}

double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void Run(benchmark::State& state, SurfaceExportResult (CRZBasicFrameworkDoc::*exportSurface)(),
         const SurfaceMesh& mesh) {
  CRZBasicFrameworkDoc& d = *Plan().doc;
  SetParallelThreadCount(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const SurfaceExportResult r = (d.*exportSurface)();
    if (!r.written) state.SkipWithError(r.reason.c_str());
  }
  state.counters["triangles"] = mesh.m_nTriangle;
  SetParallelThreadCount(0);
}

void BM_FibulaSurfaceExport(benchmark::State& state) {
  Run(state, &CRZBasicFrameworkDoc::ExportFibulaSurface, Plan().doc->m_fibulaSurface);
}
void BM_MandibleSurfaceExport(benchmark::State& state) {
  Run(state, &CRZBasicFrameworkDoc::ExportPreopMandibleSurface, Plan().doc->m_mandibleSurface);
}

} // namespace

BENCHMARK(BM_FibulaSurfaceExport)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);
BENCHMARK(BM_MandibleSurfaceExport)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

BENCHMARK_MAIN();
