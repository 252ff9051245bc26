// A press acts on the point under the pointer at that press, also when no
// frame has been drawn since the pointer got there (a tap, a jump and a click
// at once, a click while a slow frame draws): on the tiny case loaded through
// the real document into both views' off-screen contexts, a frame is drawn
// with the pointer at rest, then the pointer jumps and presses with no frame
// in between. The main view's input takes its pick through its host, the
// fibula view's through the callback of its input, as the windows do.
//
// Seen from the front (the default camera), the tiny mandible shows its body
// as a bar along x with the chin in the middle and the two rami rising from
// it as posts at x = +-40 mm; the fibula stands upright in its view.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/FeatureViewInput.h"
#include "render/FeatureView.h"
#include "render/GLTextRenderer.h"
#include "render/MainViewInput.h"
#include "render/OpenGLView.h"
#include "render/PixelOnlyPass.h"
#include "support/RenderScene.h"
#include "support/TinyCaseViews.h"

namespace {

constexpr int kSize = 256;

// Model points (mandible units: mm / 160) seen from the front: the chin
// below the middle of the bar and a point on each post above the bar.
const Vector3f kChin(0.0f, -0.3f, -0.125f);
const Vector3f kLeftPost(-0.25f, 0.2f, 0.0625f);
const Vector3f kRightPost(0.25f, 0.2f, 0.0625f);

class PressPick : public ::testing::Test {
protected:
  // The main view's window: its pick pass is the view's, counted.
  class Host : public MainViewInput::Host {
  public:
    int ClientHeight() const override { return kSize; }
    void SetCrossCursor(bool) override {}
    void TakeFocus() override {}
    void ShowSegmentMenu(const WindowPoint&) override {}
    void OnCuttingPlaneAdjustStarted() override {}
    void TakePick() override {
      ++picks;
      s_mainView->TakePick();
    }
    int picks = 0;
  };

  static void SetUpTestSuite() {
    s_case = std::make_unique<TinyCaseViews>();
    ASSERT_TRUE(s_case->Create(kSize, [](TinyCaseViews& c) {
      s_mainView = std::make_unique<OpenGLView>(*c.doc, *c.mainWindow);
      s_mainView->InitOpenGL();
      s_fibulaView = std::make_unique<FeatureView>(*c.doc, *c.fibulaWindow);
      s_fibulaView->InitOpenGL();
    })) << s_case->error;
  }
  static void TearDownTestSuite() {
    s_fibulaView.reset();
    s_mainView.reset();
    s_case.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(s_case && s_case->loaded) << "the tiny case did not load";
    CRZBasicFrameworkDoc& d = Doc();
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.ResetSegments();
    d.m_segmentCount = 2;
    d.m_cuttingPlanes.clear();
    d.m_selectedCuttingPlane = -1;
    d.m_bCuttingPlaneAdjust = 0;
    d.m_selectedSegment = d.m_selectedSegmentEnd = d.m_selectedPlaneHandle = -1;
    d.m_interactionMode = INTERACTION_NONE;
    d.m_measureTool.Clear();
    d.m_vesselPath = VesselPath{};
    d.m_bLeftDrag = d.m_bRightDrag = d.m_bMiddleDrag = false;
    d.m_hqSliceCount = 128;
    d.m_hsSliceCount = 64;
    input = std::make_unique<MainViewInput>(d, host);
  }

  static CRZBasicFrameworkDoc& Doc() { return *s_case->doc; }

  // The main view's window point over model point p, by the matrices of
  // its last frame or pick.
  static WindowPoint MainPointOver(const Vector3f& p) {
    const CRZBasicFrameworkDoc& d = Doc();
    double x = 0.0, y = 0.0, z = 0.0;
    gluProject(p.x, p.y, p.z, d.m_modelviewMatrix, d.m_projectionMatrix, d.m_viewport, &x, &y, &z);
    return WindowPoint{static_cast<int>(x), kSize - static_cast<int>(y)};
  }

  // The GL state a view's frame leaves for the next frame or pick pass, as
  // text that names what differs. The scissor box counts only while the
  // scissor test is on: whoever turns it on sets the box.
  static std::string DrawState() {
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    GLint box[4] = {}, viewport[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint depthFunc = 0, program = 0, blendSrc = 0, blendDst = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrc);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDst);
    std::ostringstream s;
    s << "colour writes " << int(mask[0]) << int(mask[1]) << int(mask[2]) << int(mask[3]);
    if (glIsEnabled(GL_SCISSOR_TEST))
      s << "; scissor " << box[0] << " " << box[1] << " " << box[2] << " " << box[3];
    else
      s << "; no scissor";
    s << "; depth test " << int(glIsEnabled(GL_DEPTH_TEST)) << " func 0x" << std::hex << depthFunc << std::dec
      << " writes " << int(depthMask);
    s << "; blend " << int(glIsEnabled(GL_BLEND)) << " 0x" << std::hex << blendSrc << " 0x" << blendDst << std::dec;
    s << "; viewport " << viewport[0] << " " << viewport[1] << " " << viewport[2] << " " << viewport[3];
    s << "; program " << program;
    return s.str();
  }

  // Fills the whole colour buffer with a colour no frame draws, leaving the
  // state as it was.
  static void FillWithMagenta() {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
  }

  static int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
      if (std::memcmp(&a[i], &b[i], 4) != 0) ++n;
    return n;
  }

  // A main-view frame with the pointer resting over model point p; its pick
  // is there.
  void RestMainPointerOver(const Vector3f& p) {
    s_mainView->DrawFrame(); // the matrices
    input->OnMouseMove(MainPointOver(p));
    s_mainView->DrawFrame();
    ASSERT_TRUE(Doc().m_bMainPickValid);
    ASSERT_NEAR(Doc().m_mainPickPoint.x, p.x, 0.03f);
  }

  static inline std::unique_ptr<TinyCaseViews> s_case;
  static inline std::unique_ptr<OpenGLView> s_mainView;
  static inline std::unique_ptr<FeatureView> s_fibulaView;
  Host host;
  std::unique_ptr<MainViewInput> input;
};

// A pick pass finds what a frame drawn there would: on the bone, beside it,
// with arranged segments in front, in either view; and the frames after it
// are what they were.
TEST_F(PressPick, APickPassPicksWhatAFrameWould) {
  CRZBasicFrameworkDoc& d = Doc();
  const Vector3f points[] = {kChin, kLeftPost, Vector3f(0.5f, 0.0f, 0.5f), Vector3f(0.05f, -0.3f, -0.1f)};
  for (bool arranged : {false, true}) {
    if (arranged) {
      ASSERT_TRUE(ArrangeTwoFrontSegments(d));
    }
    s_mainView->DrawFrame();
    for (const Vector3f& p : points) {
      SCOPED_TRACE(testing::Message() << p.x << " " << p.z << (arranged ? " arranged" : ""));
      input->OnMouseMove(MainPointOver(p));
      s_mainView->TakePick();
      const bool valid = d.m_bMainPickValid;
      const Vector3f pick = d.m_mainPickPoint;
      s_mainView->DrawFrame();
      EXPECT_EQ(d.m_bMainPickValid, valid);
      if (valid) {
        EXPECT_EQ(d.m_mainPickPoint, pick);
      }

      FeatureViewEvent move;
      move.point = WindowPoint{kSize / 2, static_cast<int>((0.5f - p.z / 2.4f) * kSize)};
      move.clientHeight = kSize;
      HandleFeatureViewInput(d, move);
      s_fibulaView->TakePick();
      const bool fibulaValid = d.m_bFeaturePickValid;
      const Vector3f fibulaPick = d.m_featurePickPoint;
      s_fibulaView->DrawFrame();
      EXPECT_EQ(d.m_bFeaturePickValid, fibulaValid);
      if (fibulaValid) {
        EXPECT_EQ(d.m_featurePickPoint, fibulaPick);
      }
    }
  }
}

// A pick pass draws no colour, swaps nothing and leaves nothing behind in
// either view, with and without arranged segments: the GL state it found
// (colour writes, scissor, depth, blending, viewport, program) is the state
// after it, and the frame after it is the frame before it, drawn over a
// buffer filled with another colour first: a frame that drew nothing, or
// only inside a scissor, shows that colour. The frame also shows the bone
// away from the pointer: a slicer left drawing the depth of one pixel draws
// no slice in any frame after it.
TEST_F(PressPick, APickPassLeavesNothingBehind) {
  CRZBasicFrameworkDoc& d = Doc();
  struct View {
    const char* name;
    OffscreenContext& context;
    OffscreenViewWindow& window;
    std::function<void()> frame;
    std::function<void()> pick;
    WindowPoint bone; // a pixel of the bone away from the pointer
  };
  for (bool arranged : {false, true}) {
    if (arranged) {
      ASSERT_TRUE(ArrangeTwoFrontSegments(d));
    }
    RestMainPointerOver(kChin);
    FeatureViewEvent move;
    move.point = WindowPoint{kSize / 2, kSize / 2};
    move.clientHeight = kSize;
    HandleFeatureViewInput(d, move);
    const View views[] = {
        {"main view", *s_case->main, *s_case->mainWindow, [] { s_mainView->DrawFrame(); },
         [] { s_mainView->TakePick(); }, MainPointOver(kLeftPost)},
        {"fibula view", *s_case->fibula, *s_case->fibulaWindow, [] { s_fibulaView->DrawFrame(); },
         [] { s_fibulaView->TakePick(); }, WindowPoint{kSize / 2, kSize / 4}},
    };
    for (const View& view : views) {
      SCOPED_TRACE(testing::Message() << view.name << (arranged ? ", arranged" : ""));
      view.frame();
      view.frame(); // its pick drawn
      ASSERT_TRUE(view.context.MakeCurrent());
      const std::vector<uint8_t> picture = view.context.ReadRGBA();
      const std::string state = DrawState();
      FillWithMagenta();
      const std::vector<uint8_t> filled = view.context.ReadRGBA();
      const int swaps = view.window.swaps;
      view.pick();
      EXPECT_EQ(view.window.swaps, swaps);
      ASSERT_TRUE(view.context.MakeCurrent());
      EXPECT_EQ(DrawState(), state);
      EXPECT_EQ(DifferingPixels(view.context.ReadRGBA(), filled), 0) << "the pick pass drew into the picture";
      view.frame();
      ASSERT_TRUE(view.context.MakeCurrent());
      const std::vector<uint8_t> after = view.context.ReadRGBA();
      EXPECT_EQ(DifferingPixels(after, picture), 0) << "the frame after the pick pass is not the frame before it";
      const size_t bone = 4 * (static_cast<size_t>(kSize - 1 - view.bone.y) * kSize + view.bone.x);
      EXPECT_FALSE(after[bone] == 255 && after[bone + 1] == 255 && after[bone + 2] == 255)
          << "no bone at " << view.bone.x << ", " << view.bone.y << " after the pick pass";
    }
  }
}

// The pass's set-up on its own, where no slice is drawn to undo it as well:
// only the pixel's depth while it lives, the state it found after it.
TEST_F(PressPick, APixelOnlyPassUndoesWhatItSetsUp) {
  ASSERT_TRUE(s_case->main->MakeCurrent());
  const std::string state = DrawState();
  {
    PixelOnlyPass pass(true, nullptr, 10, 20);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[0] || mask[1] || mask[2] || mask[3]);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[1], 20);
    EXPECT_EQ(box[2], 1);
    EXPECT_EQ(box[3], 1);
  }
  EXPECT_EQ(DrawState(), state);
  { PixelOnlyPass inactive(false, nullptr, 10, 20); }
  EXPECT_EQ(DrawState(), state);
}

// Two right clicks in Measure mode, each jumping to one post and clicking at
// once, measure from post to post: the pointer's report of the jump may come
// as a move just before the press, or not at all. Taking those picks shows
// nothing and leaves the back buffer's picture as it was.
TEST_F(PressPick, MeasurementClicksAfterJumpsRecordThePostsClicked) {
  CRZBasicFrameworkDoc& d = Doc();
  d.m_interactionMode = INTERACTION_MEASURE_LENGTH;
  RestMainPointerOver(kChin);
  const std::vector<uint8_t> picture = s_case->main->ReadRGBA();
  const int swaps = s_case->mainWindow->swaps;

  const WindowPoint left = MainPointOver(kLeftPost);
  input->OnMouseMove(left); // the jump reported as a move
  input->OnRButtonDown(left);
  input->OnRButtonUp(left);
  const WindowPoint right = MainPointOver(kRightPost);
  input->OnRButtonDown(right); // no move reported
  input->OnRButtonUp(right);

  ASSERT_EQ(d.m_measureTool.m_points.size(), 2u);
  const Vector3f p0 = d.m_measureTool.m_points[0], p1 = d.m_measureTool.m_points[1];
  EXPECT_NEAR(p0.x, kLeftPost.x, 0.03f);
  EXPECT_NEAR(p0.z, kLeftPost.z, 0.03f);
  EXPECT_NEAR(p1.x, kRightPost.x, 0.03f);
  EXPECT_NEAR(p1.z, kRightPost.z, 0.03f);
  EXPECT_EQ(d.m_measureTool.m_lengthLabels.size(), 1u);
  // The press without a move moved the pointer there first.
  EXPECT_FLOAT_EQ(d.m_mainMousePos.x, static_cast<float>(right.x));
  EXPECT_FLOAT_EQ(d.m_mainMousePos.y, static_cast<float>(kSize - right.y));

  EXPECT_EQ(host.picks, 2);
  EXPECT_EQ(s_case->mainWindow->swaps, swaps);
  ASSERT_TRUE(s_case->main->MakeCurrent());
  EXPECT_TRUE(s_case->main->ReadRGBA() == picture) << "the picks drew into the picture";
}

// A Step2 line starts at the pick under the right press that starts it. A
// press at the place of the last drawn frame, with nothing changed since,
// uses that frame's pick.
TEST_F(PressPick, CuttingPlaneLineStartsUnderThePress) {
  CRZBasicFrameworkDoc& d = Doc();
  d.m_interactionMode = INTERACTION_DEFINE_CUTTING_PLANE;
  d.m_cuttingPlanes.emplace_back(&d, nullptr);
  d.m_selectedCuttingPlane = 0;
  RestMainPointerOver(kChin);

  const WindowPoint post = MainPointOver(kRightPost);
  input->OnMouseMove(post);
  input->OnRButtonDown(post);
  EXPECT_NEAR(d.m_cuttingPlanes[0].m_lineStart.x, kRightPost.x, 0.03f);
  EXPECT_NEAR(d.m_cuttingPlanes[0].m_lineStart.z, kRightPost.z, 0.03f);
  EXPECT_EQ(d.m_cuttingPlanes[0].m_dragStart, post);
  EXPECT_EQ(host.picks, 1);

  input->OnRButtonUp(post);
  d.m_cuttingPlanes.clear();
  d.m_cuttingPlanes.emplace_back(&d, nullptr);
  d.m_bCuttingPlaneAdjust = 0;
  RestMainPointerOver(kLeftPost);
  input->OnRButtonDown(MainPointOver(kLeftPost));
  EXPECT_EQ(host.picks, 1) << "a press where the last frame picked picked again";
  EXPECT_NEAR(d.m_cuttingPlanes[0].m_lineStart.x, kLeftPost.x, 0.03f);
  input->OnRButtonUp(MainPointOver(kLeftPost));
}

// A left press where no move was reported grabs the text box under it: the
// press is a move there first, hover included.
TEST_F(PressPick, ALeftPressWithoutAMoveThereGrabsTheTextBoxUnderIt) {
  CRZBasicFrameworkDoc& d = Doc();
  GLTextRenderer& text = *d.m_textRenderer;
  const TextPoint origin = text.m_boxOrigin;
  text.m_textRect = TextRect{100, 100, 140, 120};
  input->OnMouseMove({5, 5});
  ASSERT_FALSE(text.m_bHoverBox);
  input->OnLButtonDown({120, 110});
  EXPECT_TRUE(text.m_bHoverBox);
  EXPECT_TRUE(text.m_bMovingBox);
  input->OnMouseMove({130, 115});
  input->OnLButtonUp({130, 115});
  EXPECT_EQ(text.m_boxOrigin.x, origin.x + 10);
  EXPECT_EQ(text.m_boxOrigin.y, origin.y + 5);
  text.m_boxOrigin = origin;
  EXPECT_EQ(host.picks, 0);
}

// With arranged segments, a double click right after a jump selects the end
// nearest the point under it, through the events of a double click.
TEST_F(PressPick, DoubleClickAfterAJumpSelectsTheEndUnderIt) {
  CRZBasicFrameworkDoc& d = Doc();
  ASSERT_TRUE(ArrangeTwoFrontSegments(d)); // ends at x = -0.1, 0 and 0.1
  const Vector3f leftEnd(-0.1f, -0.3f, -0.1f), rightEnd(0.1f, -0.3f, -0.1f);
  RestMainPointerOver(leftEnd);

  const WindowPoint p = MainPointOver(rightEnd);
  input->OnMouseMove(p);
  input->OnLButtonDown(p);
  input->OnLButtonUp(p);
  input->OnLButtonDown(p);
  input->OnLButtonDblClk(p);
  input->OnLButtonUp(p);
  EXPECT_EQ(d.m_selectedSegment, 1);
  EXPECT_EQ(d.m_selectedSegmentEnd, 1);
  EXPECT_EQ(d.m_selectedPlaneHandle, 2);
  EXPECT_NEAR(d.m_mainPickPoint.x, rightEnd.x, 0.03f);
}

// The fibula view: a double click after a jump selects the segment under
// it, and a vessel click becomes a point where it was made even when the
// pointer moves on before the next frame.
TEST_F(PressPick, FibulaPressesActWhereTheyPress) {
  CRZBasicFrameworkDoc& d = Doc();
  {
    d.m_mandibleRefPoints[0] = {0, 0, 0};
    d.m_mandibleRefPoints[1] = {0.1f, 0, 0};
    d.m_mandibleRefPoints[2] = {0.2f, 0, 0};
    d.m_mandibleRefPointCount = 3;
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    ASSERT_TRUE(d.ArrangeSegments());
    ASSERT_TRUE(d.UpdateSegmentPlacement());
  }
  int picks = 0;
  const auto takePick = [&picks] {
    ++picks;
    s_fibulaView->TakePick();
  };
  auto send = [&](FeatureViewEvent::Type type, const WindowPoint& p) {
    FeatureViewEvent e;
    e.type = type;
    e.point = p;
    e.clientHeight = kSize;
    HandleFeatureViewInput(d, e, takePick);
  };
  // The window point over a fibula point, by the matrices of the fibula
  // view's last frame (its context is current after it).
  auto pointOver = [](const Vector3f& p) {
    GLdouble projection[16], modelview[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    gluProject(p.x, p.y, p.z, modelview, projection, viewport, &x, &y, &z);
    return WindowPoint{static_cast<int>(x), kSize - static_cast<int>(y)};
  };
  s_fibulaView->DrawFrame();
  const WindowPoint first = pointOver(d.m_cutPoints[0]), second = pointOver(d.m_cutPoints[2]);
  ASSERT_GT(std::abs(first.y - second.y), 6) << "the segments' first cuts lie too close in the window";
  send(FeatureViewEvent::Move, first);
  s_fibulaView->DrawFrame();
  ASSERT_TRUE(d.m_bFeaturePickValid);

  send(FeatureViewEvent::Move, second);
  send(FeatureViewEvent::LeftDown, second);
  send(FeatureViewEvent::LeftUp, second);
  send(FeatureViewEvent::LeftDown, second);
  send(FeatureViewEvent::LeftDoubleClick, second);
  send(FeatureViewEvent::LeftUp, second);
  EXPECT_EQ(d.m_selectedPlaneHandle, FEATURE_SEGMENT_HANDLE + 1);
  EXPECT_EQ(picks, 1);

  FeatureViewEvent key;
  key.type = FeatureViewEvent::Key;
  key.key = 'D';
  HandleFeatureViewInput(d, key);
  const Vector3f high(0.0f, 0.0f, 0.4f), low(0.0f, 0.0f, -0.4f);
  const WindowPoint click = pointOver(low);
  send(FeatureViewEvent::RightDown, click); // no move reported
  send(FeatureViewEvent::RightUp, click);
  send(FeatureViewEvent::Move, pointOver(high));
  s_fibulaView->DrawFrame();
  ASSERT_EQ(d.m_vesselPath.m_pathPoints.size(), 1u);
  EXPECT_NEAR(d.m_vesselPath.m_pathPoints[0].z, low.z, 0.03f);
  EXPECT_LT(d.m_vesselPath.m_pathPoints[0].y, 0.0f); // the front of the fibula
  EXPECT_EQ(picks, 2);
}

} // namespace
