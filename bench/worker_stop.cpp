// How long the user-interface thread waits when it stops the analysis worker
// (the frame does this on every deactivation): a worker that has just started
// and waits without work must end promptly, in well under half a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "plan/CRZBasicFrameworkDoc.h"

namespace {

void BM_StopIdleWorker(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    doc->StartAnalysisWorker();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.ResumeTiming();
    doc->StopAnalysisWorker();
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StopIdleWorker)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
