// Cutting planes drawn off-screen: handle projection, the outline, handles
// and normal arrow in plane-adjust mode, the drag line, and the arrow's
// direction. Drawn with the fixed pipeline and no lighting, so that every
// pixel has exactly the colour asked for.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <memory>

#include "plan/CRZBasicFrameworkDoc.h"
#include "render/ArrowDrawing.h"
#include "render/CuttingPlaneDrawing.h"
#include "support/GLHarness.h"
#include "support/RenderScene.h"

namespace {

constexpr int kSize = 240;
// Zoom 4: the view spans -0.15 .. 0.15 model units, 800 pixels per unit.
constexpr double kZoom = 4.0;

// A plain context with the main view's camera; the document keeps the
// matrices as the main view saves them after a frame.
class PlaneDrawing : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    m_context = OffscreenContext::Create(kSize, kSize, nullptr, &error);
    ASSERT_TRUE(m_context) << error;
    ASSERT_TRUE(m_context->MakeCurrent());
    SetMainCamera(kSize, kSize, kZoom);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glGetDoublev(GL_MODELVIEW_MATRIX, m_doc->m_modelviewMatrix);
    glGetDoublev(GL_PROJECTION_MATRIX, m_doc->m_projectionMatrix);
    glGetIntegerv(GL_VIEWPORT, m_doc->m_viewport);
  }

  // A plane of size 0.2 facing the viewer: corners at x, z = +-0.1.
  CuttingPlane FacingPlane() {
    CuttingPlane plane(m_doc.get(), nullptr);
    plane.m_size = 0.2f;
    EXPECT_TRUE(plane.Set({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, true));
    return plane;
  }

  // Pixel (x, y from the bottom) of the frame drawn so far.
  Rgba At(int x, int y) const { return PixelAt(m_context->ReadRGBA(), kSize, x, y); }
  bool AnyInRows(int x, int y0, int y1, int r, int g, int b) const {
    const std::vector<uint8_t> rgba = m_context->ReadRGBA();
    for (int y = y0; y <= y1; ++y) {
      const Rgba p = PixelAt(rgba, kSize, x, y);
      if (p.r == r && p.g == g && p.b == b) return true;
    }
    return false;
  }

  std::unique_ptr<CRZBasicFrameworkDoc> m_doc = std::make_unique<CRZBasicFrameworkDoc>();
  std::unique_ptr<OffscreenContext> m_context;
};

} // namespace

// Handles land where gluProject puts them, y counted from the top of the
// client rectangle, both conversions truncating.
TEST_F(PlaneDrawing, ProjectHandles) {
  CuttingPlane plane(m_doc.get(), nullptr);
  plane.m_size = 0.2f;
  ASSERT_TRUE(plane.Set({0.0005f, 0, 0.0007f}, {0, 1, 0}, {1, 0, 0}, true));
  const WindowRect rect{0, 10, kSize, kSize + 10};
  CuttingPlaneDrawing::ProjectHandles(plane, rect, m_doc->m_modelviewMatrix, m_doc->m_projectionMatrix,
                                      m_doc->m_viewport);
  // Corner 0 at x = -0.0995, z = 0.1007: window (40.4, 200.56).
  EXPECT_EQ(plane.m_handleScreen[0], (WindowPoint{40, kSize + 10 - 200 - 10}));
  // Corner 2 at x = 0.1005, z = -0.0993: window (200.4, 40.56).
  EXPECT_EQ(plane.m_handleScreen[2], (WindowPoint{200, kSize - 40}));
  EXPECT_EQ(plane.m_handleScreen[4], (WindowPoint{120, kSize - 200}));
}

// Outside plane-adjust mode: a green outline only. In plane-adjust mode the
// selected plane's outline is red, the handles are spheres ((0, 1, 0.5),
// the hovered one red) and a yellow arrow marks the normal. Drawing also
// projects the handles. An undefined plane draws nothing.
TEST_F(PlaneDrawing, OutlineHandlesAndArrow) {
  m_doc->m_cuttingPlanes.assign(1, FacingPlane());
  CuttingPlane& plane = m_doc->m_cuttingPlanes[0];
  CuttingPlaneDrawing::Draw(plane);
  EXPECT_TRUE(AnyInRows(80, 198, 201, 0, 255, 0)) << "top edge";
  EXPECT_TRUE(AnyInRows(80, 39, 42, 0, 255, 0)) << "bottom edge";
  EXPECT_EQ(At(44, 205).g, 255) << "no sphere: background";
  EXPECT_EQ(At(44, 205).r, 255);
  EXPECT_NEAR(plane.m_handleScreen[0].x, 40, 1);
  EXPECT_NEAR(plane.m_handleScreen[0].y, 40, 1);

  SetMainCamera(kSize, kSize, kZoom);
  m_doc->m_interactionMode = INTERACTION_DEFINE_CUTTING_PLANE;
  m_doc->m_bCuttingPlaneAdjust = 1;
  m_doc->m_selectedCuttingPlane = 0;
  plane.m_hoverHandle = 2;
  CuttingPlaneDrawing::Draw(plane);
  EXPECT_TRUE(AnyInRows(80, 198, 201, 255, 0, 0)) << "selected outline";
  const Rgba handle = At(44, 205); // inside the sphere at corner 0, off the outline
  EXPECT_EQ(handle.r, 0);
  EXPECT_EQ(handle.g, 255);
  EXPECT_NEAR(handle.b, 128, 1);
  const Rgba hovered = At(204, 35); // corner 2
  EXPECT_EQ(hovered.r, 255);
  EXPECT_EQ(hovered.g, 0);
  const Rgba arrow = At(120, 120); // the arrow seen end-on
  EXPECT_EQ(arrow.r, 255);
  EXPECT_EQ(arrow.g, 255);
  EXPECT_EQ(arrow.b, 0);

  SetMainCamera(kSize, kSize, kZoom);
  CuttingPlane undefined(m_doc.get(), nullptr);
  CuttingPlaneDrawing::Draw(undefined);
  const Rgba blank = At(120, 200);
  EXPECT_EQ(blank.r + blank.g + blank.b, 3 * 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The drag line runs through the drag start, as far beyond it as the drag
// end lies on the other side; the drag end is unprojected into m_lineEnd.
// Without both drag points nothing is drawn.
TEST_F(PlaneDrawing, DragLine) {
  CuttingPlane plane(m_doc.get(), nullptr);
  plane.m_dragStart = {120, 100};
  CuttingPlaneDrawing::DrawDragLine(plane);
  EXPECT_EQ(plane.m_lineEnd, Vector3f());

  plane.m_dragEnd = {160, 100};
  CuttingPlaneDrawing::DrawDragLine(plane);
  EXPECT_NEAR(plane.m_lineEnd.x, 0.05f, 1e-5f);
  EXPECT_NEAR(plane.m_lineEnd.z, 0.025f, 1e-5f);
  EXPECT_NEAR(plane.m_lineEnd.y, -2.0f, 1e-3f);
  for (int x : {85, 120, 155}) EXPECT_TRUE(AnyInRows(x, 138, 141, 0, 0, 255)) << x;
  for (int x : {70, 170}) EXPECT_FALSE(AnyInRows(x, 138, 141, 0, 0, 255)) << x;
}

// Seen along +x (screen right is -y, up is z): an arrow along -y points
// right, one along z points up.
TEST_F(PlaneDrawing, ArrowDirections) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-0.15, 0.15, -0.15, 0.15, -1024.0, 1024.0);
  gluLookAt(-2.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawArrow({0, 0, 0}, {0, -3, 0}, {1, 1, 0});
  EXPECT_EQ(At(180, 120).b, 0) << "right of the centre";
  EXPECT_EQ(At(60, 120).b, 255) << "nothing left of it";
  glClear(GL_COLOR_BUFFER_BIT);
  DrawArrow({0, 0, 0}, {0, 0, 1}, {1, 1, 0});
  EXPECT_EQ(At(120, 180).b, 0);
  EXPECT_EQ(At(120, 60).b, 255);
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
}
