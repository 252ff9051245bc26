// Reading a 512 x 512 x 300 int16 volume and resampling it to the 256^3
// texture grid, as case loading does for each volume. Reports voxels/s of
// the file and the process's peak resident memory against the raw size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "MinStatistic.h"
#include "PeakRss.h"
#include "ProcessCpu.h"
#include "core/CTVolume.h"

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300;
// Kept in 64 bits so that iterations times voxels cannot overflow; here there are 78,643,200
// voxels.
constexpr int64_t kVoxels = int64_t{kNx} * kNy * kNz;

// Writes the header and raw file once per process, slice by slice.
struct VolumeFiles {
  std::string folder, header, raw;
  VolumeFiles() {
    // The process ID in the folder name keeps runs that happen at the same time from sharing
    // files.
    folder = (std::filesystem::temp_directory_path() / ("trelvan-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    header = folder + "/v.raw.txt";
    raw = folder + "/v.raw";
    std::FILE* h = std::fopen(header.c_str(), "w");
    // The counts fall on words 2, 4 and 6 and the spacings on words 10, 13 and 16, which is where
    // ReadHeader takes them.
    std::fprintf(h, "Size X: %d Y: %d Z: %d voxels\nPitch X: 0.4 mm Y: 0.4 mm Z: 0.5 mm\n", kNx, kNy, kNz);
    std::fclose(h);
    std::FILE* r = std::fopen(raw.c_str(), "wb");
    std::vector<short> slice(size_t{kNx} * kNy);
    for (int z = 0; z < kNz; ++z) {
      // Each value is (x·7 + y·13 + z·29) mod 3000 − 1024, so it lies inside −1024..1975.
      for (int y = 0; y < kNy; ++y)
        for (int x = 0; x < kNx; ++x)
          slice[size_t(y) * kNx + size_t(x)] = static_cast<short>((x * 7 + y * 13 + z * 29) % 3000 - 1024);
      std::fwrite(slice.data(), sizeof(short), slice.size(), r);
    }
    std::fclose(r);
  }
  ~VolumeFiles() {
    std::error_code ec;
    // The error_code overload keeps this cleanup from throwing.
    std::filesystem::remove_all(folder, ec);
  }
};

const VolumeFiles& Files() {
  // As a function-local static, the files are written by the first call and removed by the
  // destructor at process exit.
  static VolumeFiles files;
  return files;
}

void ReportMemory(benchmark::State& state) {
  // Two bytes per voxel gives 157,286,400 bytes, about 157.3 MB.
  const double raw = static_cast<double>(kVoxels) * 2.0;
  state.counters["raw_MB"] = raw / 1e6;
  state.counters["peak_rss_MB"] = PeakRssBytes() / 1e6;
  state.counters["peak_over_raw"] = PeakRssBytes() / raw;
}

void BM_ReadRawAndResample(benchmark::State& state) {
  const VolumeFiles& f = Files();
  // Process CPU time counts every thread the read uses, which gives the total work per iteration
  // beside the wall time.
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    CTVolume v;
    // With 262,144-voxel planes, ReadRaw takes its plane-streaming path while 1,048,576 bytes per
    // thread stays within the 157,286,400-byte file, which holds for up to 150 threads.
    if (!v.ReadHeader(f.header) || !v.ReadRaw(f.raw, VOLUME_MANDIBLE)) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(v.m_pVoxels.get());
  }
  state.counters["all_threads_cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1e3, benchmark::Counter::kAvgIterations);
  // Counted in source voxels, so the rate is file voxels per second.
  state.SetItemsProcessed(state.iterations() * kVoxels);
  ReportMemory(state);
}
BENCHMARK(BM_ReadRawAndResample)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->ComputeStatistics("min", MinOf);

void BM_ResampleOnly(benchmark::State& state) {
  std::vector<short> src(static_cast<size_t>(kVoxels));
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<short>(i % 3000 - 1024);
  std::vector<short> dst(size_t{256} * 256 * 256);
  for (auto _ : state) {
    CTVolume::Resample(kNx, kNy, kNz, src.data(), 256, 256, 256, dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  // Counted in the 16,777,216 target voxels.
  state.SetItemsProcessed(state.iterations() * int64_t{256} * 256 * 256);
}
BENCHMARK(BM_ResampleOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->ComputeStatistics("min", MinOf);

} // namespace

BENCHMARK_MAIN();
