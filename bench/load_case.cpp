// Loading the demo case (mandible 400 x 400 x 200, fibula 160 x 160 x 400)
// into a document without views: both volumes read and resampled, their
// texels and gradients computed (into a sink that discards them, as an
// upload would take them), the opaque box and centre line scanned, the
// models read and the work buffers allocated. Reports the process's peak
// resident memory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "core/AppPaths.h"
#include "core/VolumeGraphics.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "tools/casegen/CaseFiles.h"

#ifndef TRELVAN_SOURCE_DATA_DIR
#define TRELVAN_SOURCE_DATA_DIR ""
#endif

namespace {

// Takes every texture and keeps nothing.
class DiscardingGraphics : public CaseGraphics, public VolumeGraphics {
public:
  void ShareContexts() override {}
  VolumeGraphics* TextureSink() override { return this; }
  void CopyMainStateToFibulaContext() override {}
  ForeignPtr<VolumeSlicer> CreateSlicer() override { return NullForeignPtr<VolumeSlicer>(); }
  void UploadIntensity(int, const uint16_t* t) override { benchmark::DoNotOptimize(t[0]); }
  void UploadLut(int, const uint8_t*, int) override {}
  void UploadGradient(int, const uint8_t* t) override { benchmark::DoNotOptimize(t[0]); }
  void UploadMask(int, int, int, const uint8_t*) override {}
  void UploadError(int, int, int, const uint16_t*) override {}
  void UploadErrorLut(const uint8_t*) override {}
  Vector3f UnprojectAtDepth(int, int) override { return Vector3f(); }
};

// The demo tree, written once per process.
struct DemoTree {
  std::string root;
  DemoTree() {
    root =
        (std::filesystem::temp_directory_path() / ("trelvan-bench-load-" + std::to_string(::getpid()))).string() + "/";
    std::vector<std::string> notes;
    std::string error;
    if (!casegen::WriteTree(root, casegen::CaseSize::Demo, TRELVAN_SOURCE_DATA_DIR, notes, error))
      throw std::runtime_error(error);
    SetGlobalPaths(root + "bin/", root + "Mendora.ini");
  }
  ~DemoTree() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

const DemoTree& Tree() {
  static DemoTree tree;
  return tree;
}

double PeakRssMB() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_LoadDemoCase(benchmark::State& state) {
  const DemoTree& tree = Tree();
  DiscardingGraphics graphics;
  for (auto _ : state) {
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    doc->SetCaseGraphics(&graphics);
    if (!doc->LoadCase(tree.root + "case/man.raw", false)) {
      state.SkipWithError("load failed");
      break;
    }
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_LoadDemoCase)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
