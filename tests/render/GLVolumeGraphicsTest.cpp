// The graphics seam of a volume: texture names and units, texel data kept
// as given, uploads of any size, and the start point of the CPU pick.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <set>

#include "render/GLEntryPoints.h"
#include "render/GLVolumeGraphics.h"
#include "render/ShaderContract.h"
#include "render/ShaderUniforms.h"
#include "support/RenderScene.h"

namespace {

constexpr int kSize = 64;

class GLVolumeGraphicsSeam : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_views.Create(kSize, kSize, &error)) << error;
  }
  GLViewPair m_views;
  GLVolumeGraphics m_graphics;
};

TEST_F(GLVolumeGraphicsSeam, EveryTextureLivesUnderAGeneratedNameAndKeepsItsTexels) {
  // Padding below the table's low end wraps to the top of the 16-bit range.
  std::vector<uint16_t> texels =
      MakeIntensityTexels([](int i, int j, int k) { return (i + j + k) % 7 == 0 ? -3024 : i * 8 - 1024; });
  m_graphics.UploadIntensity(VOLUME_MANDIBLE, texels.data());
  m_graphics.UploadIntensity(VOLUME_FIBULA, texels.data());
  std::vector<uint8_t> rgba(static_cast<size_t>(VOLUME_TEXTURE_SIZE) * VOLUME_TEXTURE_SIZE * VOLUME_TEXTURE_SIZE * 4,
                            9);
  m_graphics.UploadGradient(VOLUME_MANDIBLE, rgba.data());
  m_graphics.UploadGradient(VOLUME_FIBULA, rgba.data());
  const std::vector<uint8_t> lut = MakeStepLut(0, 1, 2, 3, 4);
  m_graphics.UploadLut(VOLUME_MANDIBLE, lut.data(), -1024);
  m_graphics.UploadLut(VOLUME_FIBULA, lut.data(), -1024);
  // Odd sizes: rows of one and two bytes are read tightly packed.
  std::vector<uint8_t> mask(5 * 3 * 7);
  std::vector<uint16_t> errors(mask.size());
  for (size_t i = 0; i < mask.size(); ++i) {
    mask[i] = static_cast<uint8_t>(i * 3);
    errors[i] = static_cast<uint16_t>(i * 1000);
  }
  m_graphics.UploadMask(5, 3, 7, mask.data());
  m_graphics.UploadError(5, 3, 7, errors.data());
  m_graphics.UploadErrorLut(std::vector<uint8_t>(ERROR_LUT_SIZE * 4, 200).data());
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Read back from the sharing context, as the fibula view samples them.
  ASSERT_TRUE(m_views.fibula->MakeCurrent());
  BindVolumeTextures();
  std::set<GLuint> names;
  const struct {
    int unit;
    GLenum target;
  } bound[] = {
      {UNIT_MANDIBLE_GRAY, GL_TEXTURE_3D}, {UNIT_FIBULA_GRAY, GL_TEXTURE_3D},   {UNIT_MANDIBLE_LUT, GL_TEXTURE_2D},
      {UNIT_FIBULA_LUT, GL_TEXTURE_2D},    {UNIT_MANDIBLE_GRAD, GL_TEXTURE_3D}, {UNIT_FIBULA_GRAD, GL_TEXTURE_3D},
      {UNIT_FIBULA_MASK, GL_TEXTURE_3D},   {UNIT_FIBULA_ERROR, GL_TEXTURE_3D},  {UNIT_ERROR_LUT, GL_TEXTURE_2D}};
  for (const auto& b : bound) {
    glp::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(b.unit));
    GLint name = 0;
    glGetIntegerv(b.target == GL_TEXTURE_3D ? GL_TEXTURE_BINDING_3D : GL_TEXTURE_BINDING_2D, &name);
    EXPECT_NE(name, 0) << "unit " << b.unit;
    EXPECT_EQ(static_cast<GLuint>(name), g_textureNames[b.unit]) << "unit " << b.unit;
    names.insert(static_cast<GLuint>(name));
  }
  EXPECT_EQ(names.size(), std::size(bound));

  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glp::glActiveTexture(GL_TEXTURE0 + UNIT_MANDIBLE_GRAY);
  std::vector<uint16_t> gray(texels.size());
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, GL_UNSIGNED_SHORT, gray.data());
  EXPECT_TRUE(gray == texels);
  glp::glActiveTexture(GL_TEXTURE0 + UNIT_FIBULA_MASK);
  std::vector<uint8_t> maskBack(mask.size());
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, GL_UNSIGNED_BYTE, maskBack.data());
  EXPECT_EQ(maskBack, mask);
  glp::glActiveTexture(GL_TEXTURE0 + UNIT_FIBULA_ERROR);
  std::vector<uint16_t> errorsBack(errors.size());
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, GL_UNSIGNED_SHORT, errorsBack.data());
  EXPECT_EQ(errorsBack, errors);
  glp::glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLVolumeGraphicsSeam, UnprojectAtDepthFindsTheDrawnSurfaceOrTheFarPlane) {
  SetMainCamera(kSize, kSize);
  SetUniform1i("flag", FLAG_SURFACE);
  glBegin(GL_QUADS);
  glVertex3f(-0.6f, 0.1f, -0.6f);
  glVertex3f(0.0f, 0.1f, -0.6f);
  glVertex3f(0.0f, 0.1f, 0.6f);
  glVertex3f(-0.6f, 0.1f, 0.6f);
  glEnd();
  // Pixel (10, 40): x = -0.6 + 10 * 1.2 / 64, z = -0.6 + 40 * 1.2 / 64.
  const Vector3f hit = m_graphics.UnprojectAtDepth(10, 40);
  EXPECT_NEAR(hit.x, -0.4125f, 1e-4f);
  EXPECT_NEAR(hit.y, 0.1f, 1e-4f);
  EXPECT_NEAR(hit.z, 0.15f, 1e-4f);
  // Where nothing was drawn the depth buffer holds the far plane: 1024
  // beyond the eye at y = -2.
  const Vector3f far = m_graphics.UnprojectAtDepth(50, 40);
  EXPECT_NEAR(far.y, 1022.0f, 0.01f);
}

} // namespace
