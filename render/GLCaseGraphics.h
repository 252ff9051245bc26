// GLCaseGraphics: the case graphics of the two 3-D views' OpenGL contexts.
// The contexts already share their objects (the fibula context is created
// sharing the main one); this sets up the shader program in both, hands the
// volumes one texture sink, gives the fibula context the main view's
// lighting and texture bindings, and makes the case's volume slicer.
//
// Owned by the main frame (which registers it in the document and removes
// it before the views go); holds the two windows without owning them.
#pragma once

#include "plan/CaseGraphics.h"
#include "render/GLVolumeGraphics.h"

class GLViewWindow;

class GLCaseGraphics : public CaseGraphics {
public:
  GLCaseGraphics(GLViewWindow& mainWindow, GLViewWindow& fibulaWindow);

  void ShareContexts() override;
  VolumeGraphics* TextureSink() override { return &m_textures; }
  // OpenGL cannot copy state between contexts: the fibula context is given
  // the main view's light and material state and the texture bindings
  // itself. The main context is current afterwards.
  void CopyMainStateToFibulaContext() override;
  ForeignPtr<VolumeSlicer> CreateSlicer() override;

private:
  GLViewWindow& m_main;
  GLViewWindow& m_fibula;
  GLVolumeGraphics m_textures;
};
