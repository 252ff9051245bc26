/*
 * Returns the embedded text for each of the two known resource ids.
 */
#include "render/ShaderSources.h"

std::string LoadShaderResource(int id) {
  if (id == IDR_PHONG_FRAG) return kPhongFragmentSource;
  if (id == IDR_PHONG_VERT) return kPhongVertexSource;
  return std::string();
}
