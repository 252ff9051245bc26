// The main view on the demo case (mandible 400 x 400 x 200, fibula
// 160 x 160 x 400) loaded through the real document into two sharing
// off-screen contexts, as the program's views hold it, drawn by Mesa's
// software rasteriser:
//   - from a new document to the first finished frame (the case load with
//     its texture uploads, then one frame): what a user waits for after the
//     window is up;
//   - one whole frame (RenderScene) at a slice count, at rest and with a
//     mouse button held, in a square view of the size of the main pane of a
//     maximised window on a 1280 x 1024 screen;
//   - beside it one whole frame of the fibula view (its square is as tall as
//     the pane) at the shipped slice counts.
//   - the pick pass of a press that picks for itself, in either view;
//   - one frame with the pointer over the bone, after a move of one pixel
//     (the frame then takes the pick for its cursor sphere first) and
//     without;
//   - one frame of a right drag over two arranged segments at the HS slice
//     count, with a segment end turned by one pixel of mouse motion before
//     each frame (the input rules, the placement update and the frame), and
//     the same drag with nothing selected to edit.
// Frames per second are the rate of RenderScene alone; the program's views
// take turns on 30 ms ticks, so each view is drawn at most 16.7 times a
// second.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "DemoCase.h"
#include "MinStatistic.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/UserInterface.h"
#include "render/FeatureView.h"
#include "render/GLCaseGraphics.h"
#include "render/GLViewWindow.h"
#include "render/MainViewInput.h"
#include "render/OpenGLView.h"
#include "render/VolumeSlicer.h"
#include "support/GLHarness.h"
#include "support/OffscreenViewWindow.h"
#include "support/RenderScene.h"

namespace {

// The main pane of the program's window (1240 pixels wide) is 645 pixels
// wide and about 815 high: its square viewport is 645 pixels.
constexpr int kViewWidth = 645;
constexpr int kViewHeight = 815;

// Messages and titles go nowhere.
class SilentUserInterface : public platform::UserInterface {
public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  bool ChooseFileToOpen(const std::string&, const std::string&, std::string&) override { return false; }
  bool AskProfileName(std::string&) override { return false; }
  void SetMainWindowTitle(const std::string&) override {}
  void SetClipboardText(const std::string&) override {}
  bool OpenWebPage(const std::string&) override { return false; }
};

// The demo tree and the two view contexts, made once per process.
struct Views {
  DemoTree tree{"view"};
  SilentUserInterface ui;
  std::unique_ptr<OffscreenContext> main, fibula;
  std::unique_ptr<OffscreenViewWindow> mainWindow, fibulaWindow;
  std::unique_ptr<GLCaseGraphics> graphics;

  Views() {
    platform::SetUserInterface(&ui);
    std::string error;
    main = OffscreenContext::Create(kViewWidth, kViewHeight, nullptr, &error);
    if (!main) throw std::runtime_error(error);
    fibula = OffscreenContext::Create(kViewWidth, kViewHeight, main.get(), &error);
    if (!fibula) throw std::runtime_error(error);
    mainWindow = std::make_unique<OffscreenViewWindow>(*main);
    fibulaWindow = std::make_unique<OffscreenViewWindow>(*fibula);
    graphics = std::make_unique<GLCaseGraphics>(*mainWindow, *fibulaWindow);
  }
  ~Views() { platform::SetUserInterface(nullptr); }

  // A document with the demo case loaded and both views set up.
  struct Loaded {
    std::unique_ptr<CRZBasicFrameworkDoc> doc;
    std::unique_ptr<OpenGLView> view;
    std::unique_ptr<FeatureView> fibulaView;
  };
  Loaded Load() {
    Loaded l;
    l.doc = std::make_unique<CRZBasicFrameworkDoc>();
    l.doc->SetCaseGraphics(graphics.get());
    l.view = std::make_unique<OpenGLView>(*l.doc, *mainWindow);
    l.view->InitOpenGL();
    l.fibulaView = std::make_unique<FeatureView>(*l.doc, *fibulaWindow);
    l.fibulaView->InitOpenGL();
    if (!l.doc->LoadCase(tree.RawPath(), false)) throw std::runtime_error("the demo case did not load");
    return l;
  }
};

Views& TheViews() {
  static Views views;
  return views;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  Views& views = TheViews();
  for (auto _ : state) {
    Views::Loaded l = views.Load();
    l.doc->m_hqSliceCount = static_cast<int>(state.range(0));
    l.view->DrawFrame();
    state.PauseTiming();
    l.view.reset();
    l.doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstFrame)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->ComputeStatistics("min", MinOf);

// range(0): slice count; range(1): 1 while a mouse button is held (the
// count is then the HS value).
void BM_MainViewFrame(benchmark::State& state) {
  Views& views = TheViews();
  Views::Loaded l = views.Load();
  const int slices = static_cast<int>(state.range(0));
  l.doc->m_hqSliceCount = slices;
  l.doc->m_hsSliceCount = slices;
  l.doc->m_bLeftDrag = state.range(1) != 0;
  for (auto _ : state) l.view->DrawFrame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["slices"] = l.doc->m_pSlicer->m_nSlices;
}
BENCHMARK(BM_MainViewFrame)
    ->Args({128, 1})
    ->Args({256, 1})
    ->Args({256, 0})
    ->Args({384, 0})
    ->Args({512, 0})
    ->Args({768, 0})
    ->Args({1024, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->ComputeStatistics("min", MinOf);

// The fibula view's frame at the shipped counts: HQ 256 at rest, HS 128 with
// a button held (range(1) = 1). The main view sets the slice limit of both
// views every frame; it is set here as that frame would.
void BM_FeatureViewFrame(benchmark::State& state) {
  Views& views = TheViews();
  Views::Loaded l = views.Load();
  const int slices = static_cast<int>(state.range(0));
  l.doc->m_bLeftDrag = state.range(1) != 0;
  for (auto _ : state) {
    g_maxSlices = slices;
    l.fibulaView->DrawFrame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["slices"] = l.doc->m_pSlicer->m_nSlices;
}
BENCHMARK(BM_FeatureViewFrame)
    ->Args({256, 0})
    ->Args({128, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// What a press costs that picks for itself (no frame has picked under it
// yet): the pick pass of the main view (range(1) = 0) or of the fibula view
// (1) at a slice count, with the pointer over the bone in the middle of the
// view. To set beside a whole frame of the same view above.
void BM_PickPass(benchmark::State& state) {
  Views& views = TheViews();
  Views::Loaded l = views.Load();
  CRZBasicFrameworkDoc& d = *l.doc;
  const int slices = static_cast<int>(state.range(0));
  const bool fibula = state.range(1) != 0;
  d.m_hqSliceCount = slices;
  d.m_mainMousePos = MousePosition{kViewWidth / 2.0f, kViewHeight / 2.0f - kViewWidth / 8.0f};
  d.m_featureMousePos = MousePosition{kViewWidth / 2.0f, kViewHeight / 2.0f};
  // The first frames build the program variants.
  l.view->DrawFrame();
  l.fibulaView->DrawFrame();
  for (auto _ : state) {
    if (fibula) {
      g_maxSlices = slices;
      l.fibulaView->TakePick();
    } else {
      l.view->TakePick();
    }
    glFinish();
  }
  state.counters["hit"] = fibula ? d.m_bFeaturePickValid : d.m_bMainPickValid;
}
BENCHMARK(BM_PickPass)
    ->Args({256, 0})
    ->Args({512, 0})
    ->Args({256, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->ComputeStatistics("min", MinOf);

// One frame of the pointer resting over the bone after a move of one pixel
// (range(1) = 1: the frame first takes the pick under the new position for
// its cursor sphere) or with nothing changed since the last frame's pick (0).
// The program draws no frame at all while nothing changes; the difference is
// what following the pointer costs a frame.
void BM_MainViewHover(benchmark::State& state) {
  Views& views = TheViews();
  Views::Loaded l = views.Load();
  CRZBasicFrameworkDoc& d = *l.doc;
  d.m_hqSliceCount = static_cast<int>(state.range(0));
  const bool move = state.range(1) != 0;
  const float y = kViewHeight / 2.0f - kViewWidth / 8.0f;
  d.m_mainMousePos = MousePosition{kViewWidth / 2.0f, y};
  l.view->DrawFrame(); // the first frame builds the program variants
  float x = d.m_mainMousePos.x;
  for (auto _ : state) {
    if (move) {
      x = x == kViewWidth / 2.0f ? x + 1.0f : kViewWidth / 2.0f;
      d.m_mainMousePos = MousePosition{x, y};
      d.MarkViewChanged();
    }
    l.view->DrawFrame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hit"] = d.m_bMainPickValid;
}
BENCHMARK(BM_MainViewHover)
    ->Args({256, 0})
    ->Args({256, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->ComputeStatistics("min", MinOf);

// The window around the input rules: nothing to show.
class NullInputHost : public MainViewInput::Host {
public:
  int ClientHeight() const override { return kViewHeight; }
  void SetCrossCursor(bool) override {}
  void TakeFocus() override {}
  void ShowSegmentMenu(const WindowPoint&) override {}
  void OnCuttingPlaneAdjustStarted() override {}
  void TakePick() override {}
};

// range(0): the HS slice count; range(1): 1 when the drag turns end 1 of
// segment 0 (one pixel left or right per frame), 0 when nothing is selected,
// 2 for the turn alone without drawing (the cost of the input rules and the
// placement update).
void BM_MainViewDrag(benchmark::State& state) {
  Views& views = TheViews();
  Views::Loaded l = views.Load();
  CRZBasicFrameworkDoc& d = *l.doc;
  d.m_hsSliceCount = static_cast<int>(state.range(0));
  if (!ArrangeTwoFrontSegments(d)) {
    state.SkipWithError("the demo segments could not be arranged");
    return;
  }
  const bool edit = state.range(1) != 0;
  const bool draw = state.range(1) != 2;
  d.m_selectedSegment = edit ? 0 : -1;
  d.m_selectedSegmentEnd = edit ? 1 : -1;
  d.m_selectedPlaneHandle = edit ? 1 : -1;
  NullInputHost host;
  MainViewInput input(d, host);
  input.OnRButtonDown({300, 300});
  l.view->DrawFrame(); // the first frame builds the program variants
  int x = 300;
  for (auto _ : state) {
    if (edit) {
      x = x == 300 ? 301 : 300;
      input.OnMouseMove({x, 300});
    }
    if (draw) l.view->DrawFrame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["slices"] = d.m_pSlicer->m_nSlices;
  d.StopAnalysisWorker();
}
BENCHMARK(BM_MainViewDrag)
    ->Args({256, 0})
    ->Args({256, 1})
    ->Args({256, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->ComputeStatistics("min", MinOf);

} // namespace

BENCHMARK_MAIN();
