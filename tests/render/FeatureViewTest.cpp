// The fibula view on the tiny case loaded once through the real document,
// with the views' case graphics on two sharing off-screen contexts (the
// fibula context shares the main one): its viewport and trackball on
// resizes, its light, the fibula drawn with two arranged segments, the cut
// frames under the selection numbering shared with the main view, the
// vessel path picked on the fibula, the drags that slide a segment and turn
// the first cut, and the generated cutting guide drawn over the fibula.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>

#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/FeatureViewInput.h"
#include "render/FeatureView.h"
#include "render/OpenGLView.h"
#include "render/VolumeSlicer.h"
#include "support/RenderScene.h"
#include "support/TinyCaseViews.h"

namespace {

constexpr int kSize = 256;

class FeatureViewScene : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_case = std::make_unique<TinyCaseViews>();
    ASSERT_TRUE(s_case->Create(kSize, [](TinyCaseViews& c) {
      s_mainView = std::make_unique<OpenGLView>(*c.doc, *c.mainWindow);
      s_mainView->InitOpenGL();
      s_view = std::make_unique<FeatureView>(*c.doc, *c.fibulaWindow);
      s_view->InitOpenGL();
      GLfloat specular[4] = {};
      glGetLightfv(GL_LIGHT0, GL_SPECULAR, specular);
      s_initialSpecular = specular[0];
    })) << s_case->error;
    s_doc = s_case->doc.get();
    s_main = s_case->main.get();
    s_fibula = s_case->fibula.get();
    s_fibulaWindow = s_case->fibulaWindow.get();
  }
  static void TearDownTestSuite() {
    s_view.reset();
    s_mainView.reset();
    s_case.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(s_case && s_case->loaded) << "the tiny case did not load";
    CRZBasicFrameworkDoc& d = *s_doc;
    s_fibulaWindow->width = s_fibulaWindow->height = kSize;
    d.m_featureZoom = 1.0f;
    d.m_featurePan = d.m_featurePanStart = Vector3f();
    d.m_featureTrackball.Reset();
    d.m_featureEyeDir = Vector3f(0, 1, 0);
    d.m_bLeftDrag = d.m_bRightDrag = d.m_bMiddleDrag = false;
    d.m_featureMousePos = MousePosition{};
    d.m_bMouseInFeatureView = false;
    d.m_selectedPlaneHandle = -1;
    d.m_vesselPath = VesselPath{};
    d.m_hqSliceCount = 128;
    d.m_hsSliceCount = 64;
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.ResetSegments();
    d.m_segmentCount = 2;
  }

  // Two segments cut from the joints (0, 0, 0), (0.1, 0, 0), (0.2, 0, 0).
  static void ArrangeTwoSegments() {
    CRZBasicFrameworkDoc& d = *s_doc;
    d.m_mandibleRefPoints[0] = {0, 0, 0};
    d.m_mandibleRefPoints[1] = {0.1f, 0, 0};
    d.m_mandibleRefPoints[2] = {0.2f, 0, 0};
    d.m_mandibleRefPointCount = 3;
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    ASSERT_TRUE(d.ArrangeSegments());
    ASSERT_TRUE(d.UpdateSegmentPlacement());
  }

  // The main view's frame, then the fibula view's, as the render turns go.
  static std::vector<uint8_t> DrawBoth() {
    s_mainView->DrawFrame();
    s_view->DrawFrame();
    return s_fibula->ReadRGBA();
  }

  static inline std::unique_ptr<TinyCaseViews> s_case;
  static inline CRZBasicFrameworkDoc* s_doc = nullptr;
  static inline OffscreenContext* s_main = nullptr;
  static inline OffscreenContext* s_fibula = nullptr;
  static inline OffscreenViewWindow* s_fibulaWindow = nullptr;
  static inline std::unique_ptr<OpenGLView> s_mainView;
  static inline std::unique_ptr<FeatureView> s_view;
  static inline float s_initialSpecular = 0.0f;
};

// The window point (origin bottom left) of a model point under the fibula
// view's last frame, whose context is current.
std::array<double, 2> WindowOf(const Vector3f& p) {
  GLdouble projection[16];
  GLdouble modelview[16];
  GLint viewport[4];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLdouble x = 0.0, y = 0.0, z = 0.0;
  gluProject(p.x, p.y, p.z, modelview, projection, viewport, &x, &y, &z);
  return {x, y};
}

double RowOf(const Vector3f& p) { return WindowOf(p)[1]; }

bool IsBone(const Rgba& p) { return p.r > p.g && p.g > p.b && p.r - p.b > 20 && p.r > 100; }
// The segments' lilac: blue and red above green.
bool IsSegment(const Rgba& p) { return p.b > p.g + 15 && p.r > p.g + 10; }
bool IsDarkBlue(const Rgba& p) { return p.r < 40 && p.g < 40 && p.b > 50; }
bool IsCyan(const Rgba& p) { return p.r < 80 && p.g > 120 && p.b > 120; }
// The lit red of the vessel path.
bool IsRed(const Rgba& p) { return p.r > 80 && p.g < 40 && p.b < 40; }

int Count(const std::vector<uint8_t>& rgba, bool (*predicate)(const Rgba&)) {
  return CountPixels(rgba, kSize, kSize, [predicate](int, int, const Rgba& p) { return predicate(p); });
}

TEST_F(FeatureViewScene, ViewportIsAsTallAsTheWindowAndOnlyTheFirstResizeResetsTheTrackball) {
  struct Case {
    int w, h;
    GLint viewport[4];
  } cases[] = {{800, 600, {100, 0, 600, 600}}, {600, 800, {-100, 0, 800, 800}}};
  Trackball& tb = s_doc->m_featureTrackball;
  tb.m_bDragging = 1;
  tb.m_lastX = tb.m_lastY = 0;
  tb.Drag(30, 10);
  tb.m_bDragging = 0;
  const double turned = tb.m_matrix[0];
  ASSERT_NE(turned, 1.0);
  for (const Case& c : cases) {
    s_view->OnSize(c.w, c.h);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vp[i], c.viewport[i]) << c.w << "x" << c.h << " element " << i;
    EXPECT_DOUBLE_EQ(tb.m_invWidth, 1.0 / c.w);
    EXPECT_DOUBLE_EQ(tb.m_invHeight, 1.0 / c.h);
    EXPECT_EQ(tb.m_matrix[0], turned);
  }

  // A view set up on a turned trackball turns it back, once.
  CRZBasicFrameworkDoc fresh;
  fresh.m_featureTrackball = tb;
  fresh.m_featureTrackball.m_bSizeInitialised = false;
  FeatureView view(fresh, *s_fibulaWindow);
  view.OnSize(800, 600); // before the set-up: ignored
  EXPECT_EQ(fresh.m_featureTrackball.m_matrix[0], turned);
  view.InitOpenGL();
  EXPECT_EQ(fresh.m_featureTrackball.m_matrix[0], 1.0);
  EXPECT_TRUE(fresh.m_featureTrackball.m_bSizeInitialised);
  ASSERT_TRUE(s_main->MakeCurrent());
}

TEST_F(FeatureViewScene, OwnLightHalvesTheSpecularAndShinesFromTheViewerAsADirection) {
  EXPECT_FLOAT_EQ(s_initialSpecular, 0.4f);
  s_doc->m_featureEyeDir = Vector3f(0.6f, 0.8f, 0.0f);
  s_view->DrawFrame();
  GLfloat position[4] = {};
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  EXPECT_FLOAT_EQ(position[0], -1.2f);
  EXPECT_FLOAT_EQ(position[1], -1.6f);
  EXPECT_FLOAT_EQ(position[3], 0.0f);
}

TEST_F(FeatureViewScene, DrawsTheFibulaInBoneShadesAndEachSegmentInItsColour) {
  std::vector<uint8_t> rgba = DrawBoth();
  EXPECT_GT(Count(rgba, IsBone), 1000);
  EXPECT_EQ(Count(rgba, IsSegment), 0);

  ArrangeTwoSegments();
  rgba = DrawBoth();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(s_fibulaWindow->swaps > 0, true);
  EXPECT_GT(Count(rgba, IsBone), 500);
  // Each segment lies between its two cut points; the second is drawn
  // darker than the first.
  const CRZBasicFrameworkDoc& d = *s_doc;
  double blue[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    const double a = RowOf(d.m_cutPoints[2 * s]);
    const double b = RowOf(d.m_cutPoints[2 * s + 1]);
    const int lo = static_cast<int>(std::min(a, b)) + 3;
    const int hi = static_cast<int>(std::max(a, b)) - 3;
    ASSERT_LT(lo, hi) << "segment " << s;
    int n = 0;
    for (int y = lo; y <= hi; ++y)
      for (int x = 0; x < kSize; ++x) {
        const Rgba p = PixelAt(rgba, kSize, x, y);
        if (IsSegment(p)) {
          ++n;
          blue[s] += p.b;
        }
      }
    ASSERT_GT(n, 20) << "segment " << s;
    blue[s] /= n;
  }
  EXPECT_LT(blue[1], blue[0] * 0.95);
}

// The handle numbers segments 7 + s here and segment ends 0 to the segment
// count in the main view: only the former highlights a segment's two cut
// frames; with the pointer last pressed in the main view all are grey.
TEST_F(FeatureViewScene, CutFramesFollowTheSharedSelectionNumbering) {
  ArrangeTwoSegments();
  CRZBasicFrameworkDoc& d = *s_doc;
  d.m_selectedPlaneHandle = 7;
  EXPECT_EQ(Count(DrawBoth(), IsDarkBlue), 0);
  d.m_bMouseInFeatureView = true;
  d.m_selectedPlaneHandle = 2; // the main view's joint between the segments
  const std::vector<uint8_t> none = DrawBoth();
  d.m_selectedPlaneHandle = 7;
  const std::vector<uint8_t> first = DrawBoth();
  EXPECT_GT(Count(none, IsDarkBlue), 20);
  EXPECT_LT(Count(first, IsDarkBlue), Count(none, IsDarkBlue) * 3 / 4);
  EXPECT_GT(Count(first, IsCyan), Count(none, IsCyan) + 20);
}

// A right click while a path is being defined becomes a path point where
// the next frame's pick finds the fibula, or is dropped off the fibula.
TEST_F(FeatureViewScene, RightClicksOnTheFibulaBuildTheVesselPath) {
  CRZBasicFrameworkDoc& d = *s_doc;
  auto click = [&](int x, int y) {
    FeatureViewEvent e;
    e.clientHeight = kSize;
    e.point = WindowPoint{x, y};
    for (FeatureViewEvent::Type t : {FeatureViewEvent::Move, FeatureViewEvent::RightDown, FeatureViewEvent::RightUp}) {
      e.type = t;
      HandleFeatureViewInput(d, e);
    }
    DrawBoth(); // the pick under the pointer
    return DrawBoth();
  };
  click(kSize / 2, kSize / 2); // not defining: nothing queued
  EXPECT_TRUE(d.m_vesselPath.m_pendingClicks.empty());
  FeatureViewEvent key;
  key.type = FeatureViewEvent::Key;
  key.key = 'D';
  HandleFeatureViewInput(d, key);
  click(kSize / 2, kSize / 2 - 40);
  const std::vector<uint8_t> rgba = click(kSize / 2, kSize / 2 + 40);
  ASSERT_EQ(d.m_vesselPath.m_pathPoints.size(), 2u);
  for (const Vector3f& p : d.m_vesselPath.m_pathPoints) {
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_LT(p.y, 0.0f); // the front of the fibula
  }
  EXPECT_GT(d.m_vesselPath.m_pathPoints[0].z, d.m_vesselPath.m_pathPoints[1].z);
  EXPECT_GT(Count(rgba, IsRed), 40);
  click(5, 5); // off the fibula
  EXPECT_EQ(d.m_vesselPath.m_pathPoints.size(), 2u);
  EXPECT_EQ(d.m_vesselPath.m_pendingClicks.size(), 2u);
}

// The middle drag slides the selected segment along the fibula and the
// right drag turns the first cut, both from the committed entry; releasing
// commits a plan step.
TEST_F(FeatureViewScene, DragsSlideTheSelectedSegmentAndTurnTheFirstCut) {
  ArrangeTwoSegments();
  CRZBasicFrameworkDoc& d = *s_doc;
  auto send = [&](FeatureViewEvent::Type type, int x, int y, bool right = false, bool middle = false) {
    FeatureViewEvent e;
    e.type = type;
    e.point = WindowPoint{x, y};
    e.clientHeight = kSize;
    e.rightHeld = right;
    e.middleHeld = middle;
    HandleFeatureViewInput(d, e);
  };
  FeatureViewEvent key;
  key.type = FeatureViewEvent::Key;
  key.key = '8';
  HandleFeatureViewInput(d, key);
  const Vector3f start = d.m_cutPoints[2];
  const int steps = d.m_historyIndex;
  send(FeatureViewEvent::MiddleDown, 100, 100);
  send(FeatureViewEvent::Move, 100, 60, false, true);
  send(FeatureViewEvent::Move, 100, 80, false, true);
  EXPECT_FLOAT_EQ(d.m_cutMatrices[2].m_val[11], 0.02f);
  EXPECT_GT(std::abs(d.m_cutPoints[2].z - start.z), 0.005f);
  send(FeatureViewEvent::MiddleUp, 100, 80);
  EXPECT_EQ(d.m_historyIndex, steps + 1);

  key.key = '7';
  HandleFeatureViewInput(d, key);
  const Matrix4x4 committed = d.m_cutMatrixHistory[0][static_cast<size_t>(d.m_historyIndex)];
  send(FeatureViewEvent::RightDown, 100, 100);
  send(FeatureViewEvent::Move, 130, 95, true);
  Matrix4x4 turn;
  turn.SetRotation(3.0f, d.m_featureEyeDir);
  EXPECT_EQ(d.m_cutMatrices[0], turn.Multiply(committed));
  send(FeatureViewEvent::RightUp, 130, 95);
  EXPECT_EQ(d.m_historyIndex, steps + 2);
}

// Both contexts draw with the one shared program, turn about: each view's
// first draw after the other view's frame (the fibula view's arrows, the
// main view's cursor) works on that program's state of its own context.
TEST_F(FeatureViewScene, ViewsTakingTurnsDrawWithTheSharedProgram) {
  ArrangeTwoSegments();
  s_doc->m_mainMousePos = MousePosition{kSize / 2.0f, (-0.125f + 0.6f) / 1.2f * kSize};
  for (int turn = 0; turn < 3; ++turn) DrawBoth();
  EXPECT_TRUE(s_doc->m_bMainPickValid);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  s_doc->m_mainMousePos = MousePosition{};
}

// The cutting guide generated for the arranged segments is drawn in the
// fibula's frame: it lies inside the view and changes what the view shows.
TEST_F(FeatureViewScene, DrawsTheGeneratedCuttingGuideOverTheFibula) {
  ArrangeTwoSegments();
  CRZBasicFrameworkDoc& d = *s_doc;
  const std::vector<uint8_t> without = DrawBoth();
  std::string why;
  ASSERT_TRUE(d.GenerateFibulaGuide(&why)) << why;
  ASSERT_GT(d.m_guideMesh.m_nTriangle, 0);
  const std::vector<uint8_t> with = DrawBoth();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Where the guide's vertices fall in this frame: all inside the view, and
  // the pixels that change lie where they fall.
  double lo[2] = {kSize, kSize}, hi[2] = {-1.0, -1.0};
  for (const MeshVertex& v : d.m_guideMesh.m_vertices) {
    const std::array<double, 2> w = WindowOf(v.m_pos);
    for (int i = 0; i < 2; ++i) {
      lo[i] = std::min(lo[i], w[i]);
      hi[i] = std::max(hi[i], w[i]);
    }
  }
  d.m_guideMesh.Clear();
  EXPECT_GE(lo[0], 0.0);
  EXPECT_GE(lo[1], 0.0);
  EXPECT_LT(hi[0], kSize);
  EXPECT_LT(hi[1], kSize);
  const int changed = CountPixels(with, kSize, kSize, [&](int x, int y, const Rgba& p) {
    const Rgba q = PixelAt(without, kSize, x, y);
    return x >= lo[0] - 1 && x <= hi[0] + 1 && y >= lo[1] - 1 && y <= hi[1] + 1 &&
           std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
  });
  EXPECT_GT(changed, 200);
}

} // namespace
