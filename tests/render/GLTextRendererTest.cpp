// Text drawing: the rectangle a text covers, its ink and shadow, the union
// of rectangles, and the program handed back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "render/GLTextRenderer.h"
#include "render/ShaderContract.h"
#include "render/ShaderUniforms.h"
#include "support/RenderScene.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 64;

class FixedWindow : public GLTextRenderer::Window {
public:
  void GetClientSize(int& width, int& height) const override {
    width = kWidth;
    height = kHeight;
  }
};

// Bounding box, in window pixels from the top left, of the pixels of one
// colour; left > right when there are none.
TextRect InkBox(const std::vector<uint8_t>& rgba, int r, int g, int b) {
  TextRect box{kWidth, kHeight, -1, -1};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgba p = PixelAt(rgba, kWidth, x, y);
      if (p.r != r || p.g != g || p.b != b) continue;
      const int top = kHeight - 1 - y;
      box = {std::min(box.left, x), std::min(box.top, top), std::max(box.right, x), std::max(box.bottom, top)};
    }
  return box;
}

TEST(GLTextRenderer, TextInkAndShadowLieInTheReportedRectangle) {
  GLViewPair views;
  std::string error;
  ASSERT_TRUE(views.Create(kWidth, kHeight, &error)) << error;
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Unlit, so that the ink has exactly the colour asked for.
  glDisable(GL_LIGHTING);
  SetUniform1i("flag", FLAG_SURFACE);

  FixedWindow window;
  GLTextRenderer text;
  ASSERT_TRUE(text.Init(&window));
  TextRect out;
  ASSERT_TRUE(text.DrawString("HIL 42", 10, 10, Vector3f(1, 0, 0), out));
  ASSERT_NE(text.m_bitmapListBase, 0);
  EXPECT_EQ(out.left, 10);
  EXPECT_EQ(out.top, 10);
  EXPECT_EQ(out.bottom - out.top, 18);
  EXPECT_GT(out.right - out.left, 30);
  // The first text makes the union its own rectangle, not one from (0, 0).
  EXPECT_EQ(text.m_textRect.left, 10);
  EXPECT_EQ(text.m_textRect.top, 10);
  EXPECT_EQ(text.m_textRect.right, out.right);
  EXPECT_EQ(text.m_textRect.bottom, out.bottom);
  // The program is back, in the mode the slices left.
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_NE(program, 0);
  EXPECT_EQ(GetUniform1i("flag"), FLAG_VOLUME_SLICES);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const std::vector<uint8_t> rgba = views.main->ReadRGBA();
  const TextRect ink = InkBox(rgba, 255, 0, 0);
  ASSERT_LE(ink.left, ink.right) << "no ink";
  EXPECT_GE(ink.left, out.left);
  EXPECT_LT(ink.right, out.right);
  EXPECT_GE(ink.top, out.top);
  // The baseline is the bottom of the rectangle.
  EXPECT_EQ(ink.bottom, out.bottom - 1);
  // The grey shadow shows one pixel right of and below the ink.
  const TextRect shadow = InkBox(rgba, 128, 128, 128);
  EXPECT_EQ(shadow.right, ink.right + 1);
  EXPECT_EQ(shadow.bottom, ink.bottom + 1);

  // A longer text is wider; the union grows to cover both.
  TextRect second;
  text.DrawString("HIL 421", 60, 30, Vector3f(0, 0, 1), second);
  EXPECT_GT(second.right - second.left, out.right - out.left);
  EXPECT_EQ(text.m_textRect.left, 10);
  EXPECT_EQ(text.m_textRect.top, 10);
  EXPECT_EQ(text.m_textRect.right, second.right);
  EXPECT_EQ(text.m_textRect.bottom, 48);
  // An empty text is measured and draws nothing.
  TextRect empty;
  text.DrawString("", 5, 5, Vector3f(0, 1, 0), empty);
  EXPECT_EQ(empty.right, 5);
  EXPECT_EQ(text.m_textRect.left, 5);
}

} // namespace
