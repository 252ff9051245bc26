// The demo case of the benchmarks that load a whole case (mandible
// 400 x 400 x 200, fibula 160 x 160 x 400): its generated tree in the
// temporary folder, and a texture sink for documents loaded without views.
// Each benchmark program keeps one DemoTree for the whole process (the tree
// takes seconds to write); the tree removes its folder when it goes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/AppPaths.h"
#include "core/VolumeGraphics.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/CaseGraphics.h"
#include "tools/casegen/CaseFiles.h"
#include "tools/casegen/CasePlan.h"

#ifndef TRELVAN_SOURCE_DATA_DIR
#define TRELVAN_SOURCE_DATA_DIR ""
#endif

// Writes the demo tree into "<temp>/trelvan-bench-<tag>-<pid>/" and points
// the program and settings paths into it, as the program finds them beside
// its own folder. Throws when the tree cannot be written.
struct DemoTree {
  std::string root; // ends in '/'

  explicit DemoTree(const std::string& tag) {
    root = (std::filesystem::temp_directory_path() / ("trelvan-bench-" + tag + "-" + std::to_string(::getpid())))
               .string() +
           "/";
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
  DemoTree(const DemoTree&) = delete;
  DemoTree& operator=(const DemoTree&) = delete;

  std::string RawPath() const { return root + "case/man.raw"; }
};

// Takes every texture and keeps nothing (reading the first texel, so that the
// texels are not optimised away).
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

// The demo tree and one document without views that has loaded it. Throws
// when the case does not load.
struct LoadedDemo {
  DemoTree tree;
  DiscardingGraphics graphics;
  std::unique_ptr<CRZBasicFrameworkDoc> doc; // goes before the tree's files

  explicit LoadedDemo(const std::string& tag) : tree(tag), doc(std::make_unique<CRZBasicFrameworkDoc>()) {
    doc->SetCaseGraphics(&graphics);
    if (!doc->LoadCase(tree.RawPath(), false)) throw std::runtime_error("the demo case did not load");
  }
};

// The loaded demo with the plan the case generator writes (two segments
// arranged), its analysis worker stopped. Throws when the plan is refused.
struct PlannedDemo : LoadedDemo {
  explicit PlannedDemo(const std::string& tag) : LoadedDemo(tag) {
    std::string error;
    if (!casegen::SetCasePlan(*doc, error)) throw std::runtime_error(error);
    doc->StopAnalysisWorker();
  }
};
