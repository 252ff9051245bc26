// The main view on the tiny case loaded through the real document, with the
// views' case graphics on two sharing off-screen contexts: its viewport and
// trackball on resizes, the camera, the slice budget, the interleaved
// slicing of arranged segments, the withdrawal of the refresh request, the
// pick, and the vessel path carried onto the mandible.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeUserInterface.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/TinyCaseTree.h"
#include "render/GLCaseGraphics.h"
#include "render/GLVolumeGraphics.h"
#include "render/GLViewWindow.h"
#include "render/OpenGLView.h"
#include "render/ShaderProgram.h"
#include "render/ShaderUniforms.h"
#include "render/VolumeSlicer.h"
#include "support/GLHarness.h"
#include "support/RenderScene.h"

namespace {

constexpr int kSize = 128;

// An off-screen context as a view window; the client size can differ from
// the framebuffer's (only the viewport sees it).
class OffscreenWindow : public GLViewWindow {
public:
  explicit OffscreenWindow(OffscreenContext& context) : m_context(context) {}
  void GetClientSize(int& w, int& h) const override {
    w = width;
    h = height;
  }
  bool MakeCurrent() override { return m_context.MakeCurrent(); }
  void SwapBuffers() override { ++swaps; }

  int width = kSize;
  int height = kSize;
  int swaps = 0;

private:
  OffscreenContext& m_context;
};

int64_t g_fakeCounter = 0;
int64_t FakeCounter() { return g_fakeCounter; }

class MainView : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_tree = std::make_unique<TinyCaseTree>();
    s_ui = std::make_unique<FakeUserInterface>();
    std::string error;
    s_main = OffscreenContext::Create(kSize, kSize, nullptr, &error);
    ASSERT_TRUE(s_main) << error;
    s_fibula = OffscreenContext::Create(kSize, kSize, s_main.get(), &error);
    ASSERT_TRUE(s_fibula) << error;
    s_mainWindow = std::make_unique<OffscreenWindow>(*s_main);
    s_fibulaWindow = std::make_unique<OffscreenWindow>(*s_fibula);
    s_graphics = std::make_unique<GLCaseGraphics>(*s_mainWindow, *s_fibulaWindow);
    s_doc = std::make_unique<CRZBasicFrameworkDoc>();
    s_doc->SetCaseGraphics(s_graphics.get());
    s_view = std::make_unique<OpenGLView>(*s_doc, *s_mainWindow);
    s_view->InitOpenGL();
    s_loaded = s_doc->LoadCase(s_tree->RawPath(), false);
  }
  static void TearDownTestSuite() {
    s_view.reset();
    s_doc.reset();
    s_graphics.reset();
    s_fibulaWindow.reset();
    s_mainWindow.reset();
    s_fibula.reset();
    s_main.reset();
    s_ui.reset();
    s_tree.reset();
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

  static inline std::unique_ptr<TinyCaseTree> s_tree;
  static inline std::unique_ptr<FakeUserInterface> s_ui;
  static inline std::unique_ptr<OffscreenContext> s_main, s_fibula;
  static inline std::unique_ptr<OffscreenWindow> s_mainWindow, s_fibulaWindow;
  static inline std::unique_ptr<GLCaseGraphics> s_graphics;
  static inline std::unique_ptr<CRZBasicFrameworkDoc> s_doc;
  static inline std::unique_ptr<OpenGLView> s_view;
  static inline bool s_loaded = false;
};

TEST_F(MainView, LoadingSetsUpBothContextsAndGivesTheFibulaContextTheMainLighting) {
  EXPECT_NE(g_shaderProgram, 0u);
  EXPECT_TRUE(s_doc->m_pSlicer);
  ASSERT_TRUE(s_doc->m_textRenderer);
  EXPECT_EQ(s_doc->m_textRenderer->m_pWnd, s_mainWindow.get());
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

TEST_F(MainView, RefreshRequestIsWithdrawnOneSecondAfterTheLastEdit) {
  s_view->SetCounterSource(&FakeCounter);
  s_doc->m_perfFrequency = 1'000'000;
  s_doc->m_lastEditTime = 5'000'000;
  for (auto [now, pending] : {std::pair<int64_t, bool>{5'999'999, true}, {6'000'000, false}}) {
    g_fakeCounter = now;
    s_doc->m_bErrorRefreshPending = true;
    const uint64_t changes = s_doc->ViewChangeCount();
    s_view->RenderScene();
    EXPECT_EQ(s_doc->m_bErrorRefreshPending.load(), pending) << now;
    // The withdrawal changes the picture: the views draw once more.
    EXPECT_EQ(s_doc->ViewChangeCount() > changes, !pending) << now;
  }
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
