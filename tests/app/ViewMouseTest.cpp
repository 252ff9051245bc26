// How both 3-D views take the toolkit's mouse events: positions come in
// logical pixels and become framebuffer points by one rule (on a display
// scaled by 2 a pick must land under the pointer), and a sideways scroll
// changes neither view.
#include <gtest/gtest.h>

#include "app/FeatureViewCanvas.h"
#include "NullMainViewHost.h"
#include "app/GLCanvasWindow.h"
#include "app/OpenGLViewCanvas.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "render/MainViewInput.h"

namespace {

// Builds a bare wxWidgets mouse event at logical position (x, y) by setting its position fields
// directly; no window is attached, so the routing functions see only what is set here.
wxMouseEvent MouseAt(wxEventType type, int x, int y) {
  wxMouseEvent e(type);
  e.m_x = x;
  e.m_y = y;
  return e;
}

// A wheel event at logical (30, 40) on the given axis. The delta of 120 equals the rotations used
// below, so each call is exactly one notch.
wxMouseEvent Wheel(wxMouseWheelAxis axis, int rotation) {
  wxMouseEvent e = MouseAt(wxEVT_MOUSEWHEEL, 30, 40);
  e.m_wheelAxis = axis;
  e.m_wheelRotation = rotation;
  e.m_wheelDelta = 120;
  return e;
}

} // namespace

TEST(ViewMouse, LogicalPositionsBecomeFramebufferPointsAtTheContentScale) {
  struct Case {
    wxPoint logical;
    double scale;
    WindowPoint framebuffer;
  };
  // Each row pairs a logical point and a scale with the expected framebuffer point. The 1.5 row
  // shows that halves round up: 7 * 1.5 = 10.5 gives 11 and 9 * 1.5 = 13.5 gives 14. Negative
  // coordinates scale like positive ones.
  const Case cases[] = {
      {{30, 40}, 1.0, {30, 40}}, {{30, 40}, 2.0, {60, 80}}, {{0, 0}, 2.0, {0, 0}},
      {{-3, 5}, 2.0, {-6, 10}},  {{7, 9}, 1.5, {11, 14}},   {{599, 799}, 2.0, {1198, 1598}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.logical.x << "," << c.logical.y << " at " << c.scale);
    EXPECT_EQ(GLCanvasWindow::FramebufferPoint(c.logical, c.scale), c.framebuffer);
    // The reverse mapping is checked only at the integer scales. At 1.5 the framebuffer point 11
    // is not a whole multiple of the scale, so no exact round trip is expected.
    if (c.scale == 1.0 || c.scale == 2.0) {
      EXPECT_EQ(GLCanvasWindow::LogicalPoint(c.framebuffer, c.scale), c.logical);
    }
  }
}

TEST(ViewMouse, TheMainViewPicksAndPressesAtFramebufferPoints) {
  // A client area 400 logical pixels high.
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CRZBasicFrameworkDoc doc;
    const int height = static_cast<int>(400 * scale);
    NullMainViewHost host(height);
    MainViewInput input(doc, host);
    int wheelRest = 0;

    OpenGLViewCanvas::RouteMouse(input, MouseAt(wxEVT_MOTION, 30, 40), scale, wheelRest);
    EXPECT_FLOAT_EQ(doc.m_mainMousePos.x, 30 * scale);
    // The host height is in framebuffer pixels and the stored y is flipped against it. At scale 2,
    // logical y 40 becomes 800 - 80 = 720.
    EXPECT_FLOAT_EQ(doc.m_mainMousePos.y, height - 40 * scale);

    // Unlike the motion position, a middle press is stored unflipped, with a top-left origin, and
    // RouteMouse reports it as handled.
    EXPECT_TRUE(OpenGLViewCanvas::RouteMouse(input, MouseAt(wxEVT_MIDDLE_DOWN, 50, 60), scale, wheelRest));
    EXPECT_EQ(doc.m_middlePressPos, (WindowPoint{static_cast<int>(50 * scale), static_cast<int>(60 * scale)}));
  }
}

TEST(ViewMouse, OnlyTheVerticalWheelZoomsEitherView) {
  CRZBasicFrameworkDoc doc;
  NullMainViewHost host(400);
  MainViewInput input(doc, host);
  int wheelRest = 0;
  const float zoom = doc.m_mainZoom;
  // A horizontal wheel is not handled: the zoom stays the same, and the carried remainder
  // wheelRest stays at 0.
  EXPECT_FALSE(OpenGLViewCanvas::RouteMouse(input, Wheel(wxMOUSE_WHEEL_HORIZONTAL, 120), 1.0, wheelRest));
  EXPECT_FLOAT_EQ(doc.m_mainZoom, zoom);
  EXPECT_EQ(wheelRest, 0);
  OpenGLViewCanvas::RouteMouse(input, Wheel(wxMOUSE_WHEEL_VERTICAL, 120), 1.0, wheelRest);
  // One vertical notch of 120 lowers the zoom by 120 / 10000 = 0.012.
  EXPECT_FLOAT_EQ(doc.m_mainZoom, zoom - 120.0f / 10000.0f);

  // The feature view likewise gives no event for a horizontal wheel at either sign or scale. A
  // vertical wheel passes its signed delta through unchanged.
  EXPECT_FALSE(FeatureViewCanvas::ViewEventOf(Wheel(wxMOUSE_WHEEL_HORIZONTAL, 120), 1.0, 800));
  EXPECT_FALSE(FeatureViewCanvas::ViewEventOf(Wheel(wxMOUSE_WHEEL_HORIZONTAL, -120), 2.0, 800));
  const auto wheel = FeatureViewCanvas::ViewEventOf(Wheel(wxMOUSE_WHEEL_VERTICAL, -120), 1.0, 800);
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->type, FeatureViewEvent::Wheel);
  EXPECT_EQ(wheel->wheelDelta, -120);
}

TEST(ViewMouse, TheFibulaViewTakesItsPointsByTheSameRule) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    wxMouseEvent move = MouseAt(wxEVT_MOTION, 30, 40);
    // With the left button held during the motion, the event is a Move with leftHeld set. The
    // client height passed in (1600) comes back as given, not scaled.
    move.SetLeftDown(true);
    const auto e = FeatureViewCanvas::ViewEventOf(move, scale, 1600);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, FeatureViewEvent::Move);
    EXPECT_EQ(e->point, GLCanvasWindow::FramebufferPoint(wxPoint(30, 40), scale));
    EXPECT_EQ(e->clientHeight, 1600);
    EXPECT_TRUE(e->leftHeld);
    EXPECT_FALSE(e->rightHeld);
  }
}
