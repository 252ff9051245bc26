// GLVolumeGraphics: the OpenGL side of a CT volume. Uploads the volume's
// textures into their fixed units, each texture under its own generated name
// (g_textureNames[unit]), and starts the CPU pick with the depth buffer.
// Textures live in the share group of the current context, so the main and
// fibula views both see them. One instance serves both volumes of a case;
// it holds no texture data of its own.
#pragma once

#include "core/VolumeGraphics.h"
#include "render/ShaderContract.h"

// Texture names, indexed by texture unit; 0 until generated.
extern unsigned int g_textureNames[TEXTURE_NAME_COUNT];

// Generates the texture names in the current context's share group,
// releasing those (and their textures) that an earlier call generated.
void GenerateTextureNames();

// Binds every texture to its unit in the current context. Texture objects
// are shared between the views' contexts, but which texture a unit holds is
// state of each context: the context that did not upload a texture binds it
// with this before it draws (GL_TEXTURE0 is active afterwards).
void BindVolumeTextures();

class GLVolumeGraphics : public VolumeGraphics {
public:
  void UploadIntensity(int slot, const uint16_t* texels) override;
  void UploadLut(int slot, const uint8_t* rgba, int lutLow) override;
  void UploadGradient(int slot, const uint8_t* rgba) override;
  void UploadMask(int nx, int ny, int nz, const uint8_t* data) override;
  void UploadError(int nx, int ny, int nz, const uint16_t* data) override;
  void UploadErrorLut(const uint8_t* rgba) override;
  Vector3f UnprojectAtDepth(int windowX, int windowY) override;

private:
  // Low end of the lookup table that each slot's intensity texels are made
  // against: the default low end until a table is given.
  int m_belowLow[2] = {-1024, -1024};
};
