// Marching cubes on 256^3 fields, on one thread and on eight: a noisy
// spherical shell (about 365 k triangles) and a bone-like opacity field
// (about a million triangles, level 0.5 as the export surfaces use).
// "Reused" runs extract into a mesh that keeps its list capacity (a
// generator's repeated runs); "fresh" runs start from released lists.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "BenchFields.h"
#include "MinStatistic.h"
#include "ProcessCpu.h"
#include "core/Parallel.h"

namespace {

SurfaceMesh& Shell() {
  static SurfaceMesh m = [] {
    SurfaceMesh s;
    FillNoisyShell(s, 256);
    return s;
  }();
  return m;
}

SurfaceMesh& Bone() {
  static SurfaceMesh m = [] {
    SurfaceMesh s;
    FillBone(s, 256);
    return s;
  }();
  return m;
}

void Run(benchmark::State& state, SurfaceMesh& mesh, bool fresh) {
  SetParallelThreadCount(static_cast<int>(state.range(0)));
  double cpu = 0.0;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      GrowableArray<MeshVertex>().swap(mesh.m_vertices);
      GrowableArray<MeshTriangle>().swap(mesh.m_triangles);
      state.ResumeTiming();
    }
    const double cpu0 = ProcessCpuSeconds();
    mesh.MarchingCubes();
    cpu += ProcessCpuSeconds() - cpu0;
    benchmark::DoNotOptimize(mesh.m_nTriangle);
  }
  state.counters["all_threads_cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["triangles"] = mesh.m_nTriangle;
  state.counters["vertices"] = mesh.m_nVertex;
  SetParallelThreadCount(0);
}

void BM_NoisyShell(benchmark::State& state) { Run(state, Shell(), false); }
void BM_NoisyShellFresh(benchmark::State& state) { Run(state, Shell(), true); }
void BM_Bone(benchmark::State& state) { Run(state, Bone(), false); }
void BM_BoneFresh(benchmark::State& state) { Run(state, Bone(), true); }

} // namespace

BENCHMARK(BM_NoisyShell)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", MinOf);
BENCHMARK(BM_NoisyShellFresh)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", MinOf);
BENCHMARK(BM_Bone)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", MinOf);
BENCHMARK(BM_BoneFresh)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", MinOf);

BENCHMARK_MAIN();
