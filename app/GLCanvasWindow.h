// GLCanvasWindow: a 3-D view's canvas and OpenGL context as the renderer
// (GLViewWindow) and the planning objects (PlanView) see the view's window:
// the client area in pixels, making the context current on the canvas and
// swapping its buffers, and the one rule by which both views turn the
// toolkit's mouse positions into their window points. A canvas can take its
// context only once the window system has made its window; until then
// MakeCurrent answers false.
//
// Owned by its canvas; holds the canvas and the context without owning them.
#pragma once

#include <wx/glcanvas.h>

#include "app/LastDrawnFrame.h"
#include "plan/PlanView.h"
#include "render/GLViewWindow.h"

class GLCanvasWindow final : public GLViewWindow, public PlanView {
public:
  GLCanvasWindow(wxGLCanvas& canvas, wxGLContext& context) : m_canvas(canvas), m_context(context) {}

  // Client size in pixels of the framebuffer (the window's size times its
  // content scale).
  void GetClientSize(int& width, int& height) const override;
  bool MakeCurrent() override;
  void SwapBuffers() override;
  WindowRect GetClientRect() const override;

  // A window point of the views from a mouse position the toolkit reports:
  // the toolkit counts logical pixels, while the views' viewport, pick,
  // handles, text box and client size count framebuffer pixels (logical
  // times the content scale, rounded as the client size is).
  static WindowPoint FramebufferPoint(const wxPoint& logical, double scale);
  // The reverse, for what the toolkit places at a view's window point (a
  // popup menu).
  static wxPoint LogicalPoint(const WindowPoint& point, double scale);
  wxPoint LogicalPoint(const WindowPoint& point) const { return LogicalPoint(point, m_canvas.GetContentScaleFactor()); }

  // The canvas is on screen with a window of its own.
  bool CanMakeCurrent() const;

  // The view was exposed while a case is loaded: its next turn draws again
  // (the frame is forgotten), from the idle loop once the toolkit has
  // painted the rest of the window. A view whose size changed shows its
  // empty (white) picture meanwhile, a clear and a swap, so that a grown
  // window has no black area.
  void ShowExposed(LastDrawnFrame& lastFrame);

  // The pixel format of both views: double-buffered RGBA with 24 colour
  // bits and the deepest depth buffer the display offers of 32, 24 and 16
  // bits, no alpha, stencil or accumulation buffer.
  static wxGLAttributes ViewPixelFormat();

private:
  wxGLCanvas& m_canvas;
  wxGLContext& m_context;
};
