/*
 * Converts between logical and framebuffer pixels with the canvas's content scale, rounding to
 * nearest. It guards every context operation on the canvas being shown on screen with an X window
 * of its own. ShowExposed and ViewPixelFormat build on these for exposures and for the views'
 * pixel format.
 */
#include "app/GLCanvasWindow.h"

#include <cmath>

void GLCanvasWindow::GetClientSize(int& width, int& height) const {
  const wxSize size = m_canvas.GetClientSize();
  const double scale = m_canvas.GetContentScaleFactor();
  // Example: a 401 x 300 client at scale 1.5 gives 602 x 450, since 601.5 rounds away from zero.
  width = static_cast<int>(std::lround(size.x * scale));
  height = static_cast<int>(std::lround(size.y * scale));
}

WindowPoint GLCanvasWindow::FramebufferPoint(const wxPoint& logical, double scale) {
  return WindowPoint{static_cast<int>(std::lround(logical.x * scale)),
                     static_cast<int>(std::lround(logical.y * scale))};
}

wxPoint GLCanvasWindow::LogicalPoint(const WindowPoint& point, double scale) {
  // A zero or negative scale returns the point unscaled rather than dividing by it.
  if (scale <= 0.0) return wxPoint(point.x, point.y);
  return wxPoint(static_cast<int>(std::lround(point.x / scale)), static_cast<int>(std::lround(point.y / scale)));
}

bool GLCanvasWindow::CanMakeCurrent() const {
  // SetCurrent asserts on a canvas without its X window.
  return m_canvas.IsShownOnScreen() && m_canvas.GetXWindow() != 0;
}

bool GLCanvasWindow::MakeCurrent() { return CanMakeCurrent() && m_canvas.SetCurrent(m_context); }

void GLCanvasWindow::SwapBuffers() {
  // Without a window the swap is skipped and nothing is reported.
  if (CanMakeCurrent()) m_canvas.SwapBuffers();
}

WindowRect GLCanvasWindow::GetClientRect() const {
  WindowRect r;
  GetClientSize(r.right, r.bottom);
  return r;
}

void GLCanvasWindow::ShowExposed(LastDrawnFrame& lastFrame) {
  int w = 0;
  int h = 0;
  GetClientSize(w, h);
  // The size is checked against the last frame before that frame is forgotten.
  const bool resized = !lastFrame.HasSize(w, h);
  lastFrame.Forget();
  if (resized && CanMakeCurrent()) PresentWhiteFrame(*this);
}

wxGLAttributes GLCanvasWindow::ViewPixelFormat() {
  for (int depth : {32, 24, 16}) {
    wxGLAttributes attrs;
    attrs.PlatformDefaults().RGBA().MinRGBA(8, 8, 8, 0).DoubleBuffer().Depth(depth).EndList();
    if (wxGLCanvas::IsDisplaySupported(attrs)) return attrs;
  }
  // When none of the three depths is supported, the format falls back to double-buffered RGBA with
  // no minimum colour bits and no depth request.
  wxGLAttributes attrs;
  attrs.PlatformDefaults().RGBA().DoubleBuffer().EndList();
  return attrs;
}
