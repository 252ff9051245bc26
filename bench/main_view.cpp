// The main view on the demo case (mandible 400 x 400 x 200, fibula
// 160 x 160 x 400) loaded through the real document into two sharing
// off-screen contexts, as the program's views hold it, drawn by Mesa's
// software rasteriser:
//   - from a new document to the first finished frame (the case load with
//     its texture uploads, then one frame): what a user waits for after the
//     window is up;
//   - one whole frame (RenderScene) at a slice count, at rest and with a
//     mouse button held, in a square view of the size of the main pane of a
//     maximised window on a 1280 x 1024 screen.
// Frames per second are the rate of RenderScene alone; the program's views
// take turns on 30 ms ticks, so the main view is drawn at most 16.7 times a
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
#include "render/GLCaseGraphics.h"
#include "render/GLViewWindow.h"
#include "render/OpenGLView.h"
#include "render/VolumeSlicer.h"
#include "support/GLHarness.h"

namespace {

// The main pane of the program's window (1240 pixels wide) is 645 pixels
// wide and about 815 high: its square viewport is 645 pixels.
constexpr int kViewWidth = 645;
constexpr int kViewHeight = 815;

class OffscreenWindow : public GLViewWindow {
public:
  explicit OffscreenWindow(OffscreenContext& context) : m_context(context) {}
  void GetClientSize(int& w, int& h) const override {
    w = m_context.Width();
    h = m_context.Height();
  }
  bool MakeCurrent() override { return m_context.MakeCurrent(); }
  void SwapBuffers() override { glFinish(); }

private:
  OffscreenContext& m_context;
};

// Messages and titles go nowhere.
class SilentUserInterface : public platform::UserInterface {
public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  bool ChooseFileToOpen(const std::string&, const std::string&, std::string&) override { return false; }
  bool AskProfileName(std::string&) override { return false; }
  void SetMainWindowTitle(const std::string&) override {}
  void SetClipboardText(const std::string&) override {}
  void OpenWebPage(const std::string&) override {}
};

// The demo tree and the two view contexts, made once per process.
struct Views {
  DemoTree tree{"view"};
  SilentUserInterface ui;
  std::unique_ptr<OffscreenContext> main, fibula;
  std::unique_ptr<OffscreenWindow> mainWindow, fibulaWindow;
  std::unique_ptr<GLCaseGraphics> graphics;

  Views() {
    platform::SetUserInterface(&ui);
    std::string error;
    main = OffscreenContext::Create(kViewWidth, kViewHeight, nullptr, &error);
    if (!main) throw std::runtime_error(error);
    fibula = OffscreenContext::Create(kViewWidth, kViewHeight, main.get(), &error);
    if (!fibula) throw std::runtime_error(error);
    mainWindow = std::make_unique<OffscreenWindow>(*main);
    fibulaWindow = std::make_unique<OffscreenWindow>(*fibula);
    graphics = std::make_unique<GLCaseGraphics>(*mainWindow, *fibulaWindow);
  }
  ~Views() { platform::SetUserInterface(nullptr); }

  // A document with the demo case loaded and its main view set up.
  struct Loaded {
    std::unique_ptr<CRZBasicFrameworkDoc> doc;
    std::unique_ptr<OpenGLView> view;
  };
  Loaded Load() {
    Loaded l;
    l.doc = std::make_unique<CRZBasicFrameworkDoc>();
    l.doc->SetCaseGraphics(graphics.get());
    l.view = std::make_unique<OpenGLView>(*l.doc, *mainWindow);
    l.view->InitOpenGL();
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

} // namespace

BENCHMARK_MAIN();
