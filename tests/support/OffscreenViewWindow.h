// OffscreenViewWindow: an off-screen context (GLHarness) as a 3-D view's
// window, for the views' tests and benchmarks. Its client size starts as the
// context's and can be set apart from it (only the viewport sees it); it
// counts the frames shown. Holds the context without owning it.
#pragma once

#include <GL/gl.h>

#include "render/GLViewWindow.h"
#include "support/GLHarness.h"

class OffscreenViewWindow : public GLViewWindow {
public:
  explicit OffscreenViewWindow(OffscreenContext& context)
      : width(context.Width()), height(context.Height()), m_context(context) {}
  void GetClientSize(int& w, int& h) const override {
    w = width;
    h = height;
  }
  bool MakeCurrent() override { return m_context.MakeCurrent(); }
  // Off-screen there is nothing to show: the frame is finished and counted.
  void SwapBuffers() override {
    glFinish();
    ++swaps;
  }

  int width;
  int height;
  int swaps = 0;

private:
  OffscreenContext& m_context;
};
