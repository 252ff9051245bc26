// Writing a surface of about a million triangles (the bone-like benchmark
// field) as ASCII STL into the temporary folder, as an export writes it: to a
// temporary file, flushed to the device and renamed over the last run's file,
// so the flush is timed too. Facets are formatted on one or on eight threads
// while the previous round is being written.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "BenchFields.h"
#include "core/Parallel.h"
#include "core/StlWriter.h"

namespace {

void BM_WriteMeshSTL(benchmark::State& state) {
  static SurfaceMesh mesh = [] {
    SurfaceMesh m;
    FillBone(m, 256);
    m.MarchingCubes();
    for (MeshVertex& v : m.m_vertices) v.m_orgPos = v.m_pos;
    return m;
  }();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("trelvan-bench-" + std::to_string(::getpid()) + ".stl")).string();
  SetParallelThreadCount(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!WriteMeshSTL(path, mesh, 142.5f, false)) state.SkipWithError("write failed");
  }
  state.counters["triangles"] = mesh.m_nTriangle;
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  std::remove(path.c_str());
  SetParallelThreadCount(0);
}

// The fastest of the repetitions: the machine is shared, and the minimum is
// the figure least disturbed by other work.
double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

} // namespace

BENCHMARK(BM_WriteMeshSTL)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", MinOf);

BENCHMARK_MAIN();
