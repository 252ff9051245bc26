// A long vessel path in the profile: the 29-byte profile "[VESSEL]
// vessel_pt_num=65536" is read (65536 points at the origin), then each
// iteration saves that plan to a new file and reads the saved file back into
// a fresh document, as a committed edit followed by reopening the case does.
// Beside it, a hostile profile whose counts are huge: its read must stay
// bounded (the counts are refused, nothing is allocated for them); and one of
// 262,144 keys chosen to share the slots of the INI index's former unkeyed
// hash, read and saved as opening the case and committing an edit do (target:
// under 0.5 s together on one core); and the first save of a profile whose
// vessel section ends in many blank lines. No case is loaded; the documents
// have no views.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/Ini.h"
#include "tests/platform/CollidingIniKeys.h"

namespace {

struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/trelvan-profile-bench-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("no temporary folder");
    path = name;
  }
  ~Folder() {
    for (const char* f : {"/long.ini", "/saved.ini", "/hostile.ini", "/colliding.ini", "/colliding.ini.bak",
                          "/blank.ini", "/blank.ini.bak"})
      std::remove((path + f).c_str());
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

void BM_ReadProfileWithHugeCounts(benchmark::State& state) {
  Folder folder;
  const std::string file = folder.path + "/hostile.ini";
  std::ofstream(file, std::ios::binary) << "[MAN_PALNE]\ndef_pts_num=2000000000\n[CUT_PALNE]\ncut_plane_num=5000\n"
                                           "[MEASURE_LABEL]\nlength_num=2147483647\n[VESSEL]\nvessel_pt_num=70000\n";
  for (auto _ : state) {
    CRZBasicFrameworkDoc doc;
    doc.ReadProfile(file);
    if (!doc.m_vesselPath.m_pathPoints.empty()) throw std::runtime_error("a refused count was read");
  }
}
BENCHMARK(BM_ReadProfileWithHugeCounts)->Unit(benchmark::kMillisecond);

void BM_ReadAndSaveCollidingKeys(benchmark::State& state) {
  Folder folder;
  const std::string file = folder.path + "/colliding.ini";
  // Section 1, the first after the lines before any header; all in the first
  // 2^15 slots of any table of up to 2^24 (the index holds them in 2^20).
  const std::vector<std::string> keys = colliding_ini_keys::InFewSlots(262144, 1, 15, 24);
  {
    std::string text = "[NOTES]\n";
    for (const std::string& key : keys) text += key + "=0\n";
    std::ofstream(file, std::ios::binary) << text;
  }
  // A save of the bytes already there writes nothing: every save changes the
  // scan range so that each one rewrites the file.
  bool wider = false;
  for (auto _ : state) {
    CRZBasicFrameworkDoc doc;
    doc.ReadProfile(file);
    wider = !wider;
    doc.m_mandiblePlane.m_scanRange = wider ? 21.0f : 20.0f;
    if (!doc.WriteProfile(file)) throw std::runtime_error("the save failed");
  }
  platform::IniFile saved;
  if (!saved.Load(file) || saved.GetString("notes", keys.back()) != "0")
    throw std::runtime_error("the keys were not kept");
}
BENCHMARK(BM_ReadAndSaveCollidingKeys)->Unit(benchmark::kMillisecond);

// The 65,536-point vessel path of a 29-byte profile, whose section ends in
// 262,144 blank lines (256 KiB): its first save adds every point's key before
// them.
void BM_FirstSaveBeforeManyBlankLines(benchmark::State& state) {
  Folder folder;
  const std::string file = folder.path + "/blank.ini";
  const std::string text = "[VESSEL]\nvessel_pt_num=65536\n" + std::string(262144, '\n');
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    state.ResumeTiming();
    CRZBasicFrameworkDoc doc;
    doc.ReadProfile(file);
    if (!doc.WriteProfile(file)) throw std::runtime_error("the save failed");
  }
}
BENCHMARK(BM_FirstSaveBeforeManyBlankLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
