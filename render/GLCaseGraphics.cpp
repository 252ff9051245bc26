/*
 * Implements the case graphics for the two OpenGL views: shader set-up in both contexts, copying
 * state into the fibula context, and making the slicer. The methods that switch contexts end with
 * the main one current.
 */
#include "render/GLCaseGraphics.h"

#include "render/ForeignObject.h"
#include "render/GLViewWindow.h"
#include "render/OpenGLView.h"
#include "render/ShaderProgram.h"
#include "render/VolumeSlicer.h"

GLCaseGraphics::GLCaseGraphics(GLViewWindow& mainWindow, GLViewWindow& fibulaWindow)
    : m_main(mainWindow), m_fibula(fibulaWindow) {}

// Texture names are generated once, in the main context, while the shader program is set up in
// each context in turn.
void GLCaseGraphics::ShareContexts() {
  m_main.MakeCurrent();
  InitShaderProgram();
  GenerateTextureNames();
  m_fibula.MakeCurrent();
  InitShaderProgram();
  m_main.MakeCurrent();
}

void GLCaseGraphics::CopyMainStateToFibulaContext() {
  m_fibula.MakeCurrent();
  OpenGLView::SetLightingState();
  BindVolumeTextures();
  m_main.MakeCurrent();
}

ForeignPtr<VolumeSlicer> GLCaseGraphics::CreateSlicer() { return MakeForeign<VolumeSlicer>(); }
