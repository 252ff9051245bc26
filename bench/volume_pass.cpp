// One volume pass of the main view on a synthetic mandible, drawn off-screen
// by Mesa's software rasteriser at 600 x 600 with 512 slices: frames and
// fragments per second with the slice-program variants, on the mandible as
// the demo case holds it and padded outside the field of view as real scans
// are, and with the whole program for comparison. Also the slicer's polygon
// generation for 4096 slices on its own.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "MinStatistic.h"
#include "render/GLVolumeGraphics.h"
#include "render/ShaderContract.h"
#include "render/ShaderUniforms.h"
#include "render/VolumeSlicer.h"
#include "support/RenderScene.h"

namespace {

constexpr int kView = 600;
// The demo case's mandible volume: 160 x 160 x 80 mm.
const Vector3f kExtent(1.0f, 1.0f, 0.5f);

// The demo case's mandible, mm about the volume centre: a U-shaped body
// 12 mm wide and 28 mm high around a half circle of 40 mm about (0, -10)
// continued by two legs to y = 45, rami on the legs from y = 25 rising to
// z = 30; a 3 mm shell of 1500 HU around 500 HU marrow, in air. With
// padding, -2048 outside a round field of view of 78 mm radius, as scanners
// write it.
int Mandible(int i, int j, int k, bool padding) {
  const float x = (static_cast<float>(i) - 127.5f) * 0.625f;
  const float y = (static_cast<float>(j) - 127.5f) * 0.625f;
  const float z = (static_cast<float>(k) - 127.5f) * 0.3125f;
  if (padding && x * x + y * y > 78.0f * 78.0f) return -2048;
  // Margin inside the body and inside a ramus (negative outside).
  const float across =
      y < -10.0f ? std::fabs(std::sqrt(x * x + (y + 10.0f) * (y + 10.0f)) - 40.0f) : std::fabs(std::fabs(x) - 40.0f);
  const float body = std::min(std::min(6.0f - across, 14.0f - std::fabs(z + 20.0f)), 45.0f - y);
  const float ramus = std::min(std::min(6.0f - std::fabs(std::fabs(x) - 40.0f), std::min(y - 25.0f, 45.0f - y)),
                               std::min(z + 20.0f, 30.0f - z));
  const float margin = std::max(body, ramus);
  if (margin < 0.0f) return -1024;
  return margin < 3.0f ? 1500 : 500;
}

struct Scene {
  explicit Scene(bool padding) : padding(padding) {}
  bool padding;
  GLViewPair views;
  TetraModel model = MakeFiveTetraBox(kExtent);
  VolumeSlicer slicer;
  GLuint query = 0;
};

std::unique_ptr<Scene> MakeScene(bool padding) {
  auto s = std::make_unique<Scene>(padding);
  std::string error;
  if (!s->views.Create(kView, kView, &error)) {
    std::fprintf(stderr, "no OpenGL context: %s\n", error.c_str());
    std::exit(1);
  }
  const VoxelFunction voxel = [padding](int i, int j, int k) { return Mandible(i, j, k, padding); };
  GLVolumeGraphics graphics;
  graphics.UploadIntensity(VOLUME_MANDIBLE, MakeIntensityTexels(voxel).data());
  graphics.UploadGradient(VOLUME_MANDIBLE, MakeGradientTexels(voxel).data());
  // The shipped table's shape: transparent below 250 HU, opaque from 300.
  std::vector<uint8_t> lut = MakeStepLut(250, 205, 180, 150, 255);
  for (int hu = 250; hu < 300; ++hu)
    lut[static_cast<size_t>(hu + 1024) * 4 + 3] = static_cast<uint8_t>((hu - 250) * 255 / 50);
  graphics.UploadLut(VOLUME_MANDIBLE, lut.data(), -1024);
  glGenQueries(1, &s->query);
  return s;
}

// One scene at a time: the contexts of the last one are released first.
Scene* TheScene(bool padding) {
  static std::unique_ptr<Scene> scene;
  if (!scene || scene->padding != padding) {
    scene.reset();
    scene = MakeScene(padding);
  }
  return scene.get();
}

void VolumePass(benchmark::State& state, bool variants, bool padding) {
  Scene* s = TheScene(padding);
  s->views.main->MakeCurrent();
  EnableSliceProgramVariants(variants);
  g_maxSlices = 512;
  SetUnsegmentedVolumeUniforms();
  GLuint64 fragments = 0;
  for (auto _ : state) {
    SetMainCamera(kView, kView);
    glBeginQuery(GL_SAMPLES_PASSED, s->query);
    s->slicer.Slice(s->model, Vector3f(0, 1, 0));
    s->slicer.Draw();
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 n = 0;
    glGetQueryObjectui64v(s->query, GL_QUERY_RESULT, &n);
    fragments += n;
  }
  EnableSliceProgramVariants(true);
  state.counters["slices"] = s->slicer.m_nSlices;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["fragments/s"] = benchmark::Counter(static_cast<double>(fragments), benchmark::Counter::kIsRate);
  state.SetLabel(OffscreenContext::Renderer());
}

void BM_VolumePass600x600x512(benchmark::State& state) { VolumePass(state, true, false); }
void BM_VolumePassPadded(benchmark::State& state) { VolumePass(state, true, true); }
void BM_VolumePassWholeProgram(benchmark::State& state) { VolumePass(state, false, false); }

// Polygon generation alone: 4096 planes through the mandible's box model
// seen along an oblique direction; the shipped five-tetrahedra box (0), or a
// box of n^3 cubes of six tetrahedra each (n).
void BM_Slice4096(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TetraModel model = n == 0 ? MakeFiveTetraBox(kExtent) : MakeBoxModel(n, kExtent);
  VolumeSlicer slicer;
  Vector3f d(0.3f, 0.9f, -0.3f);
  d.Normalize();
  g_maxSlices = 4096;
  for (auto _ : state) {
    slicer.Slice(model, d);
    benchmark::DoNotOptimize(slicer.m_nPolygons);
  }
  state.counters["slices"] = slicer.m_nSlices;
  state.counters["polygons"] = slicer.m_nPolygons;
  state.counters["tetrahedra"] = model.m_nTetra;
}

} // namespace

BENCHMARK(BM_VolumePass600x600x512)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", MinOf);
BENCHMARK(BM_VolumePassPadded)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", MinOf);
BENCHMARK(BM_VolumePassWholeProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", MinOf);
BENCHMARK(BM_Slice4096)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
