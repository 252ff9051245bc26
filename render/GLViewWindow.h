// GLViewWindow: what the renderer needs of a 3-D view's window: the size of
// its client area (as the text renderer asks for it), making the view's
// OpenGL context current on it, and showing the finished frame. The
// application's canvases implement it; tests implement it with off-screen
// contexts. The renderer never owns a window.
#pragma once

#include "render/GLTextRenderer.h"

class GLViewWindow : public GLTextRenderer::Window {
public:
  // Makes the view's own context current on the window; false when the
  // window system refuses (the window is not on screen yet).
  virtual bool MakeCurrent() = 0;
  // Shows the back buffer (double-buffered windows swap; off-screen
  // contexts have nothing to show).
  virtual void SwapBuffers() = 0;
};

// Fills the window with white and shows it: what a view window looks like
// while it has nothing to draw. False when its context cannot be made current.
bool PresentWhiteFrame(GLViewWindow& window);
