// The main view on the tiny case loaded through the real document, with the
// views' case graphics on two sharing off-screen contexts: its viewport and
// trackball on resizes, the camera, the slice budget, the interleaved
// slicing of arranged segments, the withdrawal of the refresh request, the
// pick and the cursor sphere at it, the vessel path carried onto the
// mandible, the shape-error colours of arranged segments, and the overlays
// (segment end markers, cutting planes with their band, the shape-error
// table, the length labels).
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "FakeUserInterface.h"
#include "analysis/ArchScene.h"
#include "analysis/ShapeError.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseTree.h"
#include "render/GLCaseGraphics.h"
#include "render/GLTextRenderer.h"
#include "render/GLVolumeGraphics.h"
#include "render/GLViewWindow.h"
#include "render/OpenGLView.h"
#include "render/ShaderProgram.h"
#include "render/ShaderUniforms.h"
#include "render/VolumeSlicer.h"
#include "support/GLHarness.h"
#include "support/RenderScene.h"
#include "support/TinyCaseViews.h"

namespace {

constexpr int kSize = 128;

using OffscreenWindow = OffscreenViewWindow;

int64_t g_fakeCounter = 0;
int64_t FakeCounter() { return g_fakeCounter; }

class MainView : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_case = std::make_unique<TinyCaseViews>();
    ASSERT_TRUE(s_case->Create(kSize, [](TinyCaseViews& c) {
      s_view = std::make_unique<OpenGLView>(*c.doc, *c.mainWindow);
      s_view->InitOpenGL();
    })) << s_case->error;
    s_loaded = s_case->loaded;
    s_doc = s_case->doc.get();
    s_main = s_case->main.get();
    s_fibula = s_case->fibula.get();
    s_mainWindow = s_case->mainWindow.get();
    s_fibulaWindow = s_case->fibulaWindow.get();
  }
  static void TearDownTestSuite() {
    s_view.reset();
    s_case.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(s_loaded) << "the tiny case did not load";
    CRZBasicFrameworkDoc& d = *s_doc;
    s_mainWindow->width = s_mainWindow->height = kSize;
    d.m_mainZoom = 1.0f;
    d.m_mainPan = Vector3f();
    d.m_viewOrientation.SetIdentity();
    d.m_mainTrackball.Reset();
    d.m_bSegmentsArranged = false;
    d.m_bLeftDrag = d.m_bRightDrag = d.m_bMiddleDrag = false;
    d.m_mainMousePos = MousePosition{};
    d.m_hqSliceCount = 128;
    d.m_hsSliceCount = 64;
    s_view->SetCounterSource(nullptr);
  }

  // Window point of a model-space point under the last frame's matrices.
  static void Project(const Vector3f& p, double& x, double& y) {
    const CRZBasicFrameworkDoc& d = *s_doc;
    double z = 0.0;
    gluProject(p.x, p.y, p.z, d.m_modelviewMatrix, d.m_projectionMatrix, d.m_viewport, &x, &y, &z);
  }

  // The frame read back without the shape-error table and with it, the
  // table's rectangle measured anew; the table stays on.
  static std::pair<std::vector<uint8_t>, std::vector<uint8_t>> RenderWithoutAndWithTable() {
    CRZBasicFrameworkDoc& d = *s_doc;
    d.m_bShapeErrorEnabled = false;
    s_view->RenderScene();
    std::vector<uint8_t> plain = s_main->ReadRGBA();
    d.m_bShapeErrorEnabled = true;
    d.m_textRenderer->m_textRect = TextRect{};
    s_view->RenderScene();
    return {std::move(plain), s_main->ReadRGBA()};
  }

  static inline std::unique_ptr<TinyCaseViews> s_case;
  static inline OffscreenContext *s_main = nullptr, *s_fibula = nullptr;
  static inline OffscreenViewWindow *s_mainWindow = nullptr, *s_fibulaWindow = nullptr;
  static inline CRZBasicFrameworkDoc* s_doc = nullptr;
  static inline std::unique_ptr<OpenGLView> s_view;
  static inline bool s_loaded = false;
};

TEST_F(MainView, LoadingSetsUpBothContextsAndGivesTheFibulaContextTheMainLighting) {
  EXPECT_NE(g_shaderProgram, 0u);
  EXPECT_TRUE(s_doc->m_pSlicer);
  ASSERT_TRUE(s_doc->m_textRenderer);
  EXPECT_EQ(s_doc->m_textRenderer->m_pWnd, s_mainWindow);
  ASSERT_TRUE(s_fibula->MakeCurrent());
  GLfloat specular[4] = {};
  glGetLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  EXPECT_FLOAT_EQ(specular[0], 0.8f);
  EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
  // The mandible's intensity texture is bound to its unit in the fibula
  // context too, though the main context uploaded it.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound); // unit 0 is active afterwards
  EXPECT_EQ(static_cast<unsigned>(bound), g_textureNames[UNIT_MANDIBLE_GRAY]);
  ASSERT_TRUE(s_main->MakeCurrent());
}

TEST_F(MainView, ViewportIsTheCentredSquareAndTheTrackballScalesFollowTheWholeWindow) {
  struct Case {
    int w, h;
    GLint viewport[4];
  } cases[] = {{800, 600, {100, 0, 600, 600}}, {600, 800, {0, 100, 600, 600}}, {128, 128, {0, 0, 128, 128}}};
  for (const Case& c : cases) {
    s_view->OnSize(c.w, c.h);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vp[i], c.viewport[i]) << c.w << "x" << c.h << " element " << i;
    EXPECT_DOUBLE_EQ(s_doc->m_mainTrackball.m_invWidth, 1.0 / c.w);
    EXPECT_DOUBLE_EQ(s_doc->m_mainTrackball.m_invHeight, 1.0 / c.h);
  }
}

TEST_F(MainView, ResizingReturnsTheRotationToTheIdentityAndKeepsThePresetOrientation) {
  Trackball& tb = s_doc->m_mainTrackball;
  tb.m_bDragging = 1;
  tb.m_lastX = 0;
  tb.m_lastY = 0;
  tb.Drag(30, 10);
  tb.m_bDragging = 0;
  ASSERT_NE(tb.m_matrix[0], 1.0);
  s_doc->SetViewOrientation(Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(-1, 0, 0));
  const Matrix4x4 preset = s_doc->m_viewOrientation;

  s_view->OnSize(300, 200);
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(tb.m_matrix[i], (i % 5 == 0) ? 1.0 : 0.0) << i;
  EXPECT_EQ(tb.m_curQuat[0], 1.0);
  EXPECT_EQ(tb.m_startQuat[0], 1.0);
  EXPECT_EQ(tb.m_bDragging, 0);
  EXPECT_EQ(s_doc->m_viewOrientation, preset);
}

// A window of no area keeps the viewport and the trackball's scale, and
// its frame draws nothing.
TEST_F(MainView, ASizeOfNoAreaChangesNothing) {
  s_view->OnSize(200, 100);
  GLint before[4] = {};
  glGetIntegerv(GL_VIEWPORT, before);
  for (auto [w, h] : {std::pair{0, 100}, std::pair{100, 0}}) {
    s_view->OnSize(w, h);
    s_mainWindow->width = w;
    s_mainWindow->height = h;
    s_view->RenderScene();
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vp[i], before[i]) << w << "x" << h;
    EXPECT_DOUBLE_EQ(s_doc->m_mainTrackball.m_invWidth, 1.0 / 200);
    EXPECT_DOUBLE_EQ(s_doc->m_mainTrackball.m_invHeight, 1.0 / 100);
  }
}

TEST(MainViewWithoutContext, ASizeBeforeTheContextIsSetUpIsIgnored) {
  FakeUserInterface ui;
  std::string error;
  auto context = OffscreenContext::Create(16, 16, nullptr, &error);
  ASSERT_TRUE(context) << error;
  OffscreenWindow window(*context);
  CRZBasicFrameworkDoc doc;
  OpenGLView view(doc, window);
  view.OnSize(800, 600);
  EXPECT_FALSE(view.IsGLReady());
  EXPECT_EQ(doc.m_mainTrackball.m_invWidth, Trackball().m_invWidth);
}

TEST_F(MainView, OrthographicSquareFollowsZoomAndPan) {
  struct Case {
    float zoom;
    Vector3f pan;
    double left, right, bottom, top;
  } cases[] = {
      {1.0f, Vector3f(0, 0, 0), -0.6, 0.6, -0.6, 0.6},
      {2.0f, Vector3f(0, 0, 0), -0.3, 0.3, -0.3, 0.3},
      {1.0f, Vector3f(0.1f, 5.0f, 0.2f), -0.7, 0.5, -0.8, 0.4}, // y of the pan is not used
  };
  for (const Case& c : cases) {
    s_doc->m_mainZoom = c.zoom;
    s_doc->m_mainPan = c.pan;
    s_view->RenderScene();
    const int* vp = s_doc->m_viewport;
    double x = 0, y = 0;
    Project(Vector3f(static_cast<float>(c.left), 0.0f, static_cast<float>(c.bottom)), x, y);
    EXPECT_NEAR(x, vp[0], 1e-3) << "zoom " << c.zoom;
    EXPECT_NEAR(y, vp[1], 1e-3) << "zoom " << c.zoom;
    Project(Vector3f(static_cast<float>(c.right), 0.0f, static_cast<float>(c.top)), x, y);
    EXPECT_NEAR(x, vp[0] + vp[2], 1e-3) << "zoom " << c.zoom;
    EXPECT_NEAR(y, vp[1] + vp[3], 1e-3) << "zoom " << c.zoom;
  }
  // The modelview matrix stays the identity for the whole frame.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s_doc->m_modelviewMatrix[i], (i % 5 == 0) ? 1.0 : 0.0);
}

TEST_F(MainView, DrawsTheMandibleInBoneColoursAndPicksItsFrontSurface) {
  // The middle of the chin body: x = 0, z = -20 mm of 160 mm, seen from the
  // front (y from the bottom of the window).
  s_doc->m_mainMousePos = MousePosition{kSize / 2.0f, (-0.125f + 0.6f) / 1.2f * kSize};
  s_doc->m_hqSliceCount = 256;
  s_view->DrawFrame();
  EXPECT_EQ(s_mainWindow->swaps > 0, true);
  const std::vector<uint8_t> rgba = s_main->ReadRGBA();
  const int bone = CountPixels(rgba, kSize, kSize, [](int, int, const Rgba& p) {
    return p.r > p.g && p.g > p.b && p.r - p.b > 20 && p.r > 100;
  });
  EXPECT_GT(bone, kSize * kSize / 20);
  ASSERT_TRUE(s_doc->m_bMainPickValid);
  const Vector3f p = s_doc->m_mainPickPoint;
  EXPECT_NEAR(p.x, 0.0f, 0.02f);
  EXPECT_NEAR(p.z, -0.125f, 0.02f);
  // The front of the arch: 56 mm before the centre.
  EXPECT_NEAR(p.y, -56.0f / 160.0f, 0.03f);

  // Nothing under the bottom-left corner.
  s_doc->m_mainMousePos = MousePosition{2.0f, 2.0f};
  s_view->RenderScene();
  EXPECT_FALSE(s_doc->m_bMainPickValid);
}

// The yellow cursor sphere is drawn under the pointer by the first frame
// after the pointer moved or the picture changed under it, and that frame
// asks for no other: the views draw nothing more once the pointer rests.
// Seen from the front with a fourfold zoom on the chin, the bone fills the
// band of window rows 28 to 100.
TEST_F(MainView, TheFirstFrameAfterAMoveDrawsTheCursorSphereUnderThePointer) {
  CRZBasicFrameworkDoc& d = *s_doc;
  d.m_hqSliceCount = 256;
  d.m_mainZoom = 4.0f;
  d.m_mainPan = Vector3f(0.0f, 0.0f, 0.125f);
  // The centre of the sphere's yellow pixels (window pixels from the bottom
  // left), or none.
  auto sphere = [&]() -> std::optional<std::pair<double, double>> {
    const std::vector<uint8_t> rgba = s_main->ReadRGBA();
    double sx = 0.0, sy = 0.0;
    const int n = CountPixels(rgba, kSize, kSize, [&](int x, int y, const Rgba& p) {
      const bool yellow = p.r > 120 && p.g > 120 && p.b < 60 && std::abs(p.r - p.g) < 40;
      if (yellow) sx += x, sy += y;
      return yellow;
    });
    if (n < 8) return std::nullopt;
    return std::make_pair(sx / n, sy / n);
  };
  auto pointerTo = [&](float x, float y) {
    d.m_mainMousePos = MousePosition{x, y};
    d.MarkViewChanged();
  };
  pointerTo(32.0f, 64.0f);
  s_view->DrawFrame();
  s_view->DrawFrame();
  ASSERT_TRUE(sphere()) << "no sphere at rest";

  enum Change { Move, Zoom };
  struct Step {
    Change change;
    float x, y; // the pointer (Move) or the zoom (Zoom, x)
    bool onBone;
  } steps[] = {{Move, 96, 64, true},   {Move, 90, 64, true}, {Move, 84, 70, true}, {Move, 78, 76, true},
               {Move, 64, 116, false}, {Move, 40, 60, true}, {Zoom, 6, 0, true},   {Zoom, 4, 0, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << (step.change == Move ? "move to " : "zoom ") << step.x << " " << step.y);
    if (step.change == Move) {
      pointerTo(step.x, step.y);
    } else {
      d.m_mainZoom = step.x;
      d.MarkViewChanged();
    }
    const uint64_t changes = d.ViewChangeCount();
    const int swaps = s_mainWindow->swaps;
    s_view->DrawFrame();
    EXPECT_EQ(s_mainWindow->swaps, swaps + 1);
    EXPECT_EQ(d.ViewChangeCount(), changes) << "the frame asked for another";
    EXPECT_TRUE(d.m_mainPickStamp.IsAt(d.m_mainMousePos, changes));
    const auto centre = sphere();
    EXPECT_EQ(centre.has_value(), step.onBone);
    if (centre) {
      EXPECT_NEAR(centre->first, d.m_mainMousePos.x, 2.0);
      EXPECT_NEAR(centre->second, d.m_mainMousePos.y, 2.0);
    }
  }
}

TEST_F(MainView, SliceBudgetDropsWhileAnyButtonDragsInEitherView) {
  struct Case {
    bool left, right, middle;
    int limit;
  } cases[] = {
      {false, false, false, 128}, {true, false, false, 64}, {false, true, false, 64}, {false, false, true, 64}};
  for (const Case& c : cases) {
    s_doc->m_bLeftDrag = c.left;
    s_doc->m_bRightDrag = c.right;
    s_doc->m_bMiddleDrag = c.middle;
    s_view->RenderScene();
    EXPECT_EQ(g_maxSlices, c.limit);
    EXPECT_LE(s_doc->m_pSlicer->m_nSlices, c.limit);
  }
}

// ... and only once a shape-error pass that started after the edit has
// finished: the last edit is always analysed. While the worker analyses
// nothing (analysis off, Step1 plane undefined or being adjusted) no pass
// will come, and the request goes after the second all the same.
TEST_F(MainView, RefreshRequestIsWithdrawnOneSecondAfterTheLastEdit) {
  s_view->SetCounterSource(&FakeCounter);
  s_doc->m_perfFrequency = 1'000'000;
  s_doc->m_lastEditTime = 5'000'000;
  MandiblePlane& plane = s_doc->m_mandiblePlane;
  const bool wasDefined = plane.m_bDefined, wasAdjusting = plane.m_bAdjusting;
  enum Worker { Analyses, AnalysisOff, PlaneUndefined, PlaneAdjusting };
  struct Case {
    Worker worker;
    int64_t now, passStart;
    bool pending;
  } cases[] = {{Analyses, 5'999'999, 5'000'001, true},
               {Analyses, 6'000'000, 5'000'001, false},
               {Analyses, 9'000'000, 5'000'000, true},
               {Analyses, 9'000'000, 4'000'000, true},
               {AnalysisOff, 5'999'999, 0, true},
               {AnalysisOff, 6'000'000, 0, false},
               {PlaneUndefined, 6'000'000, 4'000'000, false},
               {PlaneAdjusting, 6'000'000, 4'000'000, false}};
  for (const Case& c : cases) {
    s_doc->m_bShapeErrorEnabled = c.worker != AnalysisOff;
    plane.m_bDefined = c.worker != PlaneUndefined;
    plane.m_bAdjusting = c.worker == PlaneAdjusting;
    g_fakeCounter = c.now;
    s_doc->m_lastPassStartTime = c.passStart;
    s_doc->m_bErrorRefreshPending = true;
    const uint64_t changes = s_doc->ViewChangeCount();
    s_view->RenderScene();
    EXPECT_EQ(s_doc->m_bErrorRefreshPending.load(), c.pending) << c.worker << " " << c.now << " " << c.passStart;
    // The withdrawal changes the picture: the views draw once more.
    EXPECT_EQ(s_doc->ViewChangeCount() > changes, !c.pending) << c.worker << " " << c.now << " " << c.passStart;
  }
  s_doc->m_bShapeErrorEnabled = false;
  plane.m_bDefined = wasDefined;
  plane.m_bAdjusting = wasAdjusting;
  s_doc->m_lastPassStartTime = 0;
  s_doc->m_bErrorRefreshPending = false;
}

// The interleaved slicing gives model m of K the planes m, m + K, ...: with
// the last segment model emptied, exactly every K-th plane stays empty.
TEST_F(MainView, ArrangedSegmentsSliceTheMandibleWithTwoOrThreeSegmentModels) {
  CRZBasicFrameworkDoc& d = *s_doc;
  for (int segments : {2, 3}) {
    const int K = segments + 1;
    d.m_segmentCount = segments;
    d.m_segments.assign(static_cast<size_t>(segments), FibulaSegment(&d));
    d.m_bSegmentsArranged = true;
    std::unique_ptr<TetraModel> last = std::move(d.m_pModels[segments + 1]);
    d.m_pModels[segments + 1] = std::make_unique<TetraModel>();
    s_view->RenderScene();
    d.m_pModels[segments + 1] = std::move(last);

    EXPECT_EQ(GetUniform1i("seg_num"), segments);
    const VolumeSlicer& slicer = *d.m_pSlicer;
    ASSERT_GT(slicer.m_nSlices, 2 * K);
    int filled[4] = {0, 0, 0, 0};
    for (int j = 0; j < slicer.m_nSlices; ++j)
      if (slicer.m_pSliceLists[static_cast<size_t>(j)].m_nPolygons > 0) ++filled[j % K];
    for (int row = 0; row < K - 1; ++row) EXPECT_GT(filled[row], 0) << segments << " segments, row " << row;
    EXPECT_EQ(filled[K - 1], 0) << segments << " segments";
  }
  // Any other count draws no volume.
  d.m_segmentCount = 1;
  d.m_segments.assign(1, FibulaSegment(&d));
  s_view->RenderScene();
  const std::vector<uint8_t> rgba = s_main->ReadRGBA();
  EXPECT_EQ(CountPixels(rgba, kSize, kSize, [](int, int, const Rgba& p) { return p.r != 255 || p.b != 255; }), 0);
  d.m_segments.clear();
  d.m_segmentCount = 2;
}

// With two segments arranged along the arch, the segments show the colours
// of the error scale once a shape-error pass has published its volume; before
// it (an empty error volume) they look as with the error display off.
TEST_F(MainView, ArrangedSegmentsShowTheShapeErrorAfterAPass) {
  CRZBasicFrameworkDoc& d = *s_doc;
  std::string why;
  ASSERT_TRUE(archscene::Prepare(d, why)) << why;
  d.m_hqSliceCount = 256;
  auto frame = [&](bool showError) {
    d.m_bShowError = showError;
    s_view->RenderScene();
    return s_main->ReadRGBA();
  };
  const std::vector<uint8_t> plain = frame(false);
  EXPECT_EQ(frame(true), plain) << "no error is painted yet";
  {
    // Errors of a few mm on a 40 mm scale: near its green middle.
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_maxErrorThreshold = 40.0f;
    ComputeShapeError(d);
    d.m_maxErrorThreshold = 5.0f;
  }
  ASSERT_TRUE(d.m_bErrorVolumeChanged.load());
  // The pass also brings the shape-error table: compare with the error
  // display off after the pass, so that only the colouring differs.
  const std::vector<uint8_t> plainAfter = frame(false);
  const std::vector<uint8_t> coloured = frame(true);
  int green = 0, changed = 0;
  for (size_t i = 0; i + 3 < coloured.size(); i += 4) {
    if (std::memcmp(&coloured[i], &plainAfter[i], 3) == 0) continue;
    ++changed;
    green += coloured[i + 1] > coloured[i] && coloured[i + 1] > coloured[i + 2];
  }
  EXPECT_GT(changed, 50);
  EXPECT_GT(green, changed / 2);

  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  d.ResetSegments();
  d.m_bSegmentsArranged = false;
  d.m_bShowError = true;
  d.m_mandiblePlane.m_bDefined = false;
  d.m_mandiblePlane.m_points.clear();
}

// The table draws its rows at the box origin: every pixel it changes lies
// in the rectangle its texts report (but for the tails below the baseline),
// and no call fails.
TEST_F(MainView, ShapeErrorTableInkStaysInsideItsRectangle) {
  CRZBasicFrameworkDoc& d = *s_doc;
  d.m_bSegmentsArranged = true; // the table shows an arranged plan's results
  d.m_segmentCount = 2;
  d.m_segmentScans[0].m_meanError = 1.25f;
  d.m_segmentScans[0].m_maxAbsError = 2.0f;
  d.m_segmentScans[0].m_minError = -3.0f;
  d.m_segmentScans[1].m_meanError = 0.0f; // no row
  d.m_analyzer.m_scan.m_cutArea = 200.0f;
  d.m_analyzer.m_scan.m_reconArea = 150.0f;
  d.TakePassFigures(); // as a pass ends
  GLTextRenderer& text = *d.m_textRenderer;
  text.m_boxOrigin = TextPoint{4, 20};
  while (glGetError() != GL_NO_ERROR) {
  }

  const auto [plain, table] = RenderWithoutAndWithTable();
  d.m_bShapeErrorEnabled = false;
  d.m_segmentScans[0].m_meanError = 0.0f;
  d.m_analyzer.m_scan.m_cutArea = 0.0f;
  d.TakePassFigures();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const TextRect r = text.m_textRect;
  EXPECT_EQ(r.left, 14);
  EXPECT_EQ(r.top, 30);
  EXPECT_GT(r.bottom - r.top, 20) << "three rows: header, segment 0, total";
  int changed = 0, outside = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const Rgba a = PixelAt(plain, kSize, x, y), b = PixelAt(table, kSize, x, y);
      if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
      ++changed;
      const int top = kSize - 1 - y; // rows of the read-back run upwards
      // The shadow lies one pixel right of and below its text; the baseline
      // is the rectangle's bottom, so the total row's commas reach one row
      // below it and their shadows two.
      if (x < r.left || x > r.right + 1 || top < r.top || top > r.bottom + 2) ++outside;
    }
  EXPECT_GT(changed, 50);
  EXPECT_EQ(outside, 0);
}

// Under the view's lighting every text keeps the colour it is given, over
// its grey shadow: the table's header grey, its rows navy or, for the
// selected segment, red, a length label blue. From the top of the capitals
// to the baseline at the bottom of each text's cell (the descenders reach
// into the next cell), every pixel the texts change is its ink or a
// shadow. The lighting the next frame draws with stays on.
TEST_F(MainView, TextsShowTheColoursTheyAreGivenOverTheirGreyShadow) {
  CRZBasicFrameworkDoc& d = *s_doc;
  d.m_bSegmentsArranged = true;
  d.m_segmentCount = 2;
  d.m_segmentScans[0].m_meanError = 1.25f;
  d.m_segmentScans[1].m_meanError = 2.5f;
  d.m_analyzer.m_scan.m_cutArea = 200.0f;
  d.m_analyzer.m_scan.m_reconArea = 150.0f;
  d.m_selectedPlaneHandle = 2; // the far end of segment 1
  d.TakePassFigures();         // as a pass ends
  GLTextRenderer& text = *d.m_textRenderer;
  text.m_boxOrigin = TextPoint{4, 20};
  MeasureTool& tool = d.m_measureTool;
  tool.Clear();

  const auto [plain, table] = RenderWithoutAndWithTable();
  const int tableTop = text.m_textRect.top;
  const bool lit = glIsEnabled(GL_LIGHTING) == GL_TRUE;
  d.m_bShapeErrorEnabled = false;
  tool.m_points = {Vector3f(-0.2f, 0.0f, 0.1f), Vector3f(0.2f, 0.0f, 0.1f)};
  tool.AddLengthLabel(0, 1);
  s_view->RenderScene();
  const std::vector<uint8_t> label = s_main->ReadRGBA();
  const int labelTop = kSize - static_cast<int>(tool.m_lengthLabels.at(0).m_projected[1]);
  const int labelLeft = static_cast<int>(tool.m_lengthLabels[0].m_projected[0]);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  tool.Clear();
  d.m_selectedPlaneHandle = -1;
  d.m_segmentScans[0].m_meanError = d.m_segmentScans[1].m_meanError = 0.0f;
  d.m_analyzer.m_scan.m_cutArea = 0.0f;
  d.TakePassFigures();
  text.m_textRect = TextRect{};

  EXPECT_TRUE(lit) << "the texts left the lighting off";
  ASSERT_EQ(tableTop, 30);
  struct Band {
    const char* what;
    const std::vector<uint8_t>* frame;
    int top, left;
    Rgba ink;
  };
  const Band bands[] = {
      {"header", &table, tableTop, 0, {77, 77, 77, 255}},
      {"segment 0", &table, tableTop + 18, 0, {0, 0, 128, 255}},
      {"selected segment 1", &table, tableTop + 36, 0, {255, 0, 0, 255}},
      {"total", &table, tableTop + 54, 0, {0, 0, 128, 255}},
      {"length label", &label, labelTop, labelLeft, {0, 0, 255, 255}},
  };
  const auto near = [](const Rgba& p, const Rgba& q) {
    return std::abs(p.r - q.r) <= 1 && std::abs(p.g - q.g) <= 1 && std::abs(p.b - q.b) <= 1;
  };
  const Rgba shadow{128, 128, 128, 255};
  for (const Band& b : bands) {
    int ink = 0, grey = 0, other = 0;
    Rgba sample{};
    for (int top = b.top + 5; top < b.top + 18; ++top)
      for (int x = b.left; x < kSize; ++x) {
        const int y = kSize - 1 - top; // rows of the read-back run upwards
        const Rgba before = PixelAt(plain, kSize, x, y), after = PixelAt(*b.frame, kSize, x, y);
        if (near(before, after)) continue;
        if (near(after, b.ink))
          ++ink;
        else if (near(after, shadow))
          ++grey;
        else if (other++ == 0)
          sample = after;
      }
    EXPECT_GT(ink, 10) << b.what;
    EXPECT_GT(grey, 10) << b.what << ": no shadow";
    EXPECT_EQ(other, 0) << b.what << ": e.g. (" << sample.r << ", " << sample.g << ", " << sample.b << ")";
  }
}

// After a pass the table shows the rows of the arranged segments; once
// Initialize's reset has taken the segments, the frame shows no row of
// them, nor a total of the pre-operative surface alone: it looks as with
// the analysis off.
TEST_F(MainView, ResetSegmentsLeaveNoRowsInTheTable) {
  CRZBasicFrameworkDoc& d = *s_doc;
  std::string why;
  ASSERT_TRUE(archscene::Prepare(d, why)) << why;
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    ComputeShapeError(d);
  }
  GLTextRenderer& text = *d.m_textRenderer;
  text.m_boxOrigin = TextPoint{4, 20};
  text.m_textRect = TextRect{};
  d.m_bShapeErrorEnabled = true;
  s_view->RenderScene();
  EXPECT_GT(text.m_textRect.bottom - text.m_textRect.top, 30) << "header, two segment rows and the total";

  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.ResetSegments();
  }
  ASSERT_GT(d.m_analyzer.m_scan.m_cutArea, 0.0f) << "the surface's cut area stays";
  text.m_textRect = TextRect{};
  d.m_bShapeErrorEnabled = false;
  s_view->RenderScene();
  const std::vector<uint8_t> off = s_main->ReadRGBA();
  d.m_bShapeErrorEnabled = true;
  s_view->RenderScene();
  const std::vector<uint8_t> on = s_main->ReadRGBA();
  const TextRect r = text.m_textRect;
  EXPECT_TRUE(r.left == r.right && r.top == r.bottom) << "a text was drawn";
  EXPECT_TRUE(on == off) << "the table changed the frame";

  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  d.m_bShapeErrorEnabled = false;
  d.m_mandiblePlane.m_bDefined = false;
  d.m_mandiblePlane.m_points.clear();
}

// A measurement shows its length at its midpoint whether the shape-error
// analysis is on or off. With the analysis off the label does not become
// the grab area of the hidden text box.
TEST_F(MainView, LengthLabelShowsWithTheAnalysisOnAndOff) {
  CRZBasicFrameworkDoc& d = *s_doc;
  GLTextRenderer& text = *d.m_textRenderer;
  MeasureTool& tool = d.m_measureTool;
  tool.Clear();
  tool.m_points = {Vector3f(-0.2f, 0.0f, 0.1f), Vector3f(0.2f, 0.0f, 0.1f)};
  tool.AddLengthLabel(0, 1);
  ASSERT_EQ(tool.m_lengthLabels.size(), 1u);
  ASSERT_EQ(tool.m_lengthLabels[0].m_textColour, Vector3f(0.0f, 0.0f, 1.0f));
  // Pixels of the label's blue just right of and below its anchor (window
  // pixels from the bottom, as the frame projected it).
  int ax = 0, ay = 0;
  auto labelPixels = [&] {
    s_view->RenderScene();
    if (!tool.m_lengthLabels.empty()) {
      ax = static_cast<int>(tool.m_lengthLabels[0].m_projected[0]);
      ay = static_cast<int>(tool.m_lengthLabels[0].m_projected[1]);
    }
    return CountPixels(s_main->ReadRGBA(), kSize, kSize, [&](int x, int y, const Rgba& p) {
      return x >= ax - 2 && x <= ax + 80 && y <= ay + 2 && y >= ay - 30 && p.b > 170 && p.r < 90 && p.g < 90;
    });
  };

  text.m_textRect = TextRect{};
  d.m_bShapeErrorEnabled = false;
  const int off = labelPixels();
  const TextRect grab = text.m_textRect;
  d.m_bShapeErrorEnabled = true;
  const int on = labelPixels();
  d.m_bShapeErrorEnabled = false;
  tool.Clear();
  const int none = labelPixels();
  text.m_textRect = TextRect{};

  EXPECT_EQ(none, 0);
  EXPECT_GT(off, 10) << "no label with the analysis off";
  EXPECT_GT(on, 10) << "no label with the analysis on";
  EXPECT_TRUE(grab.left == grab.right && grab.top == grab.bottom) << "the label became the box's grab area";
}

// While a dialog pauses the case (the case-ready flag cleared, the case
// still loaded), a picture drawn again behind it is the picture of the
// ready case, measurement lines and their lengths included.
TEST_F(MainView, APausedCaseShowsItsMeasurementsAsWhenReady) {
  CRZBasicFrameworkDoc& d = *s_doc;
  MeasureTool& tool = d.m_measureTool;
  tool.Clear();
  tool.m_points = {Vector3f(-0.2f, -0.5f, 0.1f), Vector3f(0.2f, -0.5f, 0.1f)};
  tool.AddLengthLabel(0, 1);
  ASSERT_EQ(tool.m_lengthLabels.size(), 1u);
  ASSERT_EQ(tool.m_lengthLabels[0].m_lineColour, Vector3f(1.0f, 0.0f, 0.0f));
  s_view->RenderScene();
  const std::vector<uint8_t> ready = s_main->ReadRGBA();
  d.m_bCaseReady = false;
  s_view->RenderScene();
  d.m_bCaseReady = true;
  const std::vector<uint8_t> paused = s_main->ReadRGBA();
  tool.Clear();

  EXPECT_GT(CountPixels(ready, kSize, kSize, [](int, int, const Rgba& p) { return p.r > 200 && p.g < 60 && p.b < 60; }),
            20)
      << "no measurement line";
  EXPECT_TRUE(paused == ready) << "the paused case's picture differs";
}

// Arranged segments show their end markers: the selected end red, with no
// OpenGL error.
TEST_F(MainView, SegmentEndMarkersShowTheSelectedEndInRed) {
  CRZBasicFrameworkDoc& d = *s_doc;
  ASSERT_TRUE(ArrangeTwoFrontSegments(d));
  auto redPixels = [&] {
    s_view->RenderScene();
    return CountPixels(s_main->ReadRGBA(), kSize, kSize,
                       [](int, int, const Rgba& p) { return p.r > 100 && p.g < 60 && p.b < 60; });
  };
  d.m_bMouseInMainView = true;
  const int none = redPixels();
  // End 0 of segment 0: its square, seen edge on, is not covered by a
  // linked neighbour's.
  d.m_selectedSegment = 0;
  d.m_selectedSegmentEnd = 0;
  d.m_selectedPlaneHandle = 0;
  const int selected = redPixels();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_GT(selected, none + 10);
  d.m_selectedSegment = d.m_selectedSegmentEnd = d.m_selectedPlaneHandle = -1;
  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  d.StopAnalysisWorker();
  d.ResetSegments();
  d.m_segments.clear();
  d.m_mandibleRefPointCount = 0;
  d.m_bSegmentsArranged = false;
}

// A defined cutting plane across the chin, turned a little from facing the
// viewer so that the thin band crosses every slice, puts the shader's cyan
// band into the volume pass (bone turns bluish where it cuts);
// its uniforms pack the defined planes only.
TEST_F(MainView, DefinedCuttingPlaneShowsItsCyanBand) {
  CRZBasicFrameworkDoc& d = *s_doc;
  s_doc->m_hqSliceCount = 256;
  auto cyanPixels = [&] {
    s_view->RenderScene();
    return CountPixels(s_main->ReadRGBA(), kSize, kSize,
                       [](int, int, const Rgba& p) { return p.b > p.r + 5 && p.g > p.r + 5; });
  };
  const int before = cyanPixels();
  CuttingPlane undefined(&d, nullptr);
  CuttingPlane plane(&d, nullptr);
  ASSERT_TRUE(plane.Set(Vector3f(0, -0.33f, -0.125f), Vector3f(0.3f, 0.954f, 0), Vector3f(0, 0, 1), true));
  d.m_cuttingPlanes = {undefined, plane};
  d.m_bShowCuttingPlanes = true;
  const int after = cyanPixels();
  EXPECT_EQ(GetUniform1i("cut_plane_num"), 1);
  d.m_cuttingPlanes.clear();
  s_view->RenderScene();
  EXPECT_EQ(GetUniform1i("cut_plane_num"), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_GT(after, before + 20);
}

TEST(VesselPathOnMandible, KeepsThePartBetweenTheSegmentEndPlanes) {
  // End plane 0 at y = 0 and end plane 1 at y = 1, both facing +y; the
  // segment is moved by 2 along x.
  Matrix4x4 m;
  m.m_val[3] = 2.0f;
  const Vector3f p0(0, 0, 0), p1(0, 1, 0), n(0, 1, 0);
  auto clip = [&](std::vector<Vector3f> path) { return OpenGLView::ClipVesselPath(path, m, p0, n, p1, n); };
  using V = std::vector<Vector3f>;

  EXPECT_TRUE(clip(V{Vector3f(2, 0.5f, 0)}).empty()); // a single point
  // Crosses end plane 0, ends before end plane 1: its crossing point only.
  EXPECT_EQ(clip(V{Vector3f(2, -0.5f, 0), Vector3f(2, 0.5f, 0)}), (V{Vector3f(2, 0, 0)}));
  // Wholly between the planes: both points.
  EXPECT_EQ(clip(V{Vector3f(2, 0.25f, 0), Vector3f(2, 0.75f, 0)}), (V{Vector3f(2, 0.25f, 0), Vector3f(2, 0.75f, 0)}));
  // Starts between them and crosses end plane 1: its start and the crossing.
  EXPECT_EQ(clip(V{Vector3f(2, 0.5f, 0), Vector3f(2, 1.5f, 0)}), (V{Vector3f(2, 0.5f, 0), Vector3f(2, 1, 0)}));
  // Crosses both: both crossings.
  EXPECT_EQ(clip(V{Vector3f(2, -1, 0), Vector3f(2, 3, 0)}), (V{Vector3f(2, 0, 0), Vector3f(2, 1, 0)}));
  // Parallel to the planes: skipped.
  EXPECT_TRUE(clip(V{Vector3f(0, 0.5f, 0), Vector3f(1, 0.5f, 0)}).empty());
}

} // namespace
