/*
 * Clears a view window's whole client area to white, colour and depth alike, then swaps it onto
 * the screen.
 */
#include "render/GLViewWindow.h"

#include <GL/gl.h>

bool PresentWhiteFrame(GLViewWindow& window) {
  if (!window.MakeCurrent()) return false;
  int w = 0;
  int h = 0;
  window.GetClientSize(w, h);
  glViewport(0, 0, w, h);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  window.SwapBuffers();
  return true;
}
