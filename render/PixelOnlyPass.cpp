/*
 * Each step of the constructor is undone by the destructor in reverse order: the slicer's pixel
 * limit first, then the colour mask, then scissoring.
 */
#include "render/PixelOnlyPass.h"

#include <GL/gl.h>

#include "render/VolumeSlicer.h"

PixelOnlyPass::PixelOnlyPass(bool active, VolumeSlicer* slicer, int x, int y) : m_bActive(active), m_pSlicer(slicer) {
  if (!m_bActive) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, 1, 1);
  // Depth writes stay on, so the one pixel's depth still records what lies under it.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  if (m_pSlicer) m_pSlicer->LimitToPixel(x, y);
}

PixelOnlyPass::~PixelOnlyPass() {
  if (!m_bActive) return;
  if (m_pSlicer) m_pSlicer->EndPixelLimit();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
}
