// Loading the demo case (mandible 400 x 400 x 200, fibula 160 x 160 x 400)
// into a document without views: both volumes read and resampled, their
// texels and gradients computed (into a sink that discards them, as an
// upload would take them), the opaque box and centre line scanned, the
// models read and the work buffers allocated. Reports the process's peak
// resident memory.
#include <benchmark/benchmark.h>

#include <memory>

#include "DemoCase.h"
#include "MinStatistic.h"
#include "PeakRss.h"
#include "ProcessCpu.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace {

const DemoTree& Tree() {
  static DemoTree tree("load");
  return tree;
}

void BM_LoadDemoCase(benchmark::State& state) {
  const DemoTree& tree = Tree();
  DiscardingGraphics graphics;
  double cpu = 0.0;
  for (auto _ : state) {
    const double cpu0 = ProcessCpuSeconds();
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    doc->SetCaseGraphics(&graphics);
    if (!doc->LoadCase(tree.RawPath(), false)) {
      state.SkipWithError("load failed");
      break;
    }
    cpu += ProcessCpuSeconds() - cpu0;
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = PeakRssBytes() / (1024.0 * 1024.0);
  state.counters["all_threads_cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadDemoCase)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->ComputeStatistics("min", MinOf);

} // namespace

BENCHMARK_MAIN();
