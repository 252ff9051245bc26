// A long vessel path in the profile: the 29-byte profile "[VESSEL]
// vessel_pt_num=65536" is read (65536 points at the origin), then each
// iteration saves that plan to a new file and reads the saved file back into
// a fresh document, as a committed edit followed by reopening the case does.
// No case is loaded; the documents have no views.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "plan/CRZBasicFrameworkDoc.h"

namespace {

struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/trelvan-profile-bench-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("no temporary folder");
    path = name;
  }
  ~Folder() {
    for (const char* f : {"/long.ini", "/saved.ini"}) std::remove((path + f).c_str());
    ::rmdir(path.c_str());
  }
};

void BM_SaveAndReloadLongVesselPath(benchmark::State& state) {
  Folder folder;
  const std::string source = folder.path + "/long.ini", saved = folder.path + "/saved.ini";
  std::ofstream(source, std::ios::binary) << "[VESSEL]\nvessel_pt_num=65536\n";
  CRZBasicFrameworkDoc doc;
  doc.ReadProfile(source);
  if (doc.m_vesselPath.m_pathPoints.size() != 65536) throw std::runtime_error("the profile did not read");
  for (auto _ : state) {
    std::remove(saved.c_str());
    if (!doc.WriteProfile(saved)) throw std::runtime_error("the save failed");
    CRZBasicFrameworkDoc reread;
    reread.ReadProfile(saved);
    benchmark::DoNotOptimize(reread.m_vesselPath.m_pathPoints.data());
  }
}
BENCHMARK(BM_SaveAndReloadLongVesselPath)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
