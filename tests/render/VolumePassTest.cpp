// The whole volume pass of the main view on a synthetic bone sphere: slicing,
// textures, the slice program and blending, in both sharing contexts.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "render/GLEntryPoints.h"
#include "render/GLVolumeGraphics.h"
#include "render/ShaderContract.h"
#include "render/ShaderUniforms.h"
#include "render/VolumeSlicer.h"
#include "support/RenderScene.h"

namespace {

constexpr int kSize = 96;
constexpr float kSphereVoxels = 64.0f;
// The sphere's radius on screen: 64 voxels of 255 per model unit, 1.2 model
// units across the view.
constexpr float kSpherePixels = kSphereVoxels / 255.0f / 1.2f * kSize;

// Bone (1000 HU) in a sphere at the centre, air around it inside the
// scanner's round field of view, and the padding values scanners put outside
// it (-3024 in the lower half, -2048 in the upper).
int PaddedSphere(int i, int j, int k) {
  const float c = 127.5f;
  const float dx = static_cast<float>(i) - c, dy = static_cast<float>(j) - c, dz = static_cast<float>(k) - c;
  if (dx * dx + dy * dy > 120.0f * 120.0f) return k < 128 ? -3024 : -2048;
  return dx * dx + dy * dy + dz * dz < kSphereVoxels * kSphereVoxels ? 1000 : -1024;
}

class VolumePass : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_views.Create(kSize, kSize, &error)) << error;
    GLVolumeGraphics graphics;
    graphics.UploadIntensity(VOLUME_MANDIBLE, MakeIntensityTexels(PaddedSphere).data());
    graphics.UploadGradient(VOLUME_MANDIBLE, MakeGradientTexels(PaddedSphere).data());
    graphics.UploadLut(VOLUME_MANDIBLE, MakeStepLut(200, 240, 230, 210, 255).data(), -1024);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // The main view's volume pass with no segments arranged.
  std::vector<uint8_t> RenderPass(OffscreenContext& context) {
    EXPECT_TRUE(context.MakeCurrent());
    BindVolumeTextures();
    SetMainCamera(kSize, kSize);
    SetUnsegmentedVolumeUniforms();
    g_maxSlices = 128;
    m_slicer.Slice(m_model, Vector3f(0, 1, 0));
    m_slicer.Draw();
    return context.ReadRGBA();
  }

  GLViewPair m_views;
  TetraModel m_model = MakeBoxModel(4, Vector3f(1, 1, 1));
  VolumeSlicer m_slicer;
};

bool IsWhite(const Rgba& p) { return p.r == 255 && p.g == 255 && p.b == 255; }

float Radius(int x, int y) {
  const float dx = static_cast<float>(x) + 0.5f - kSize / 2.0f, dy = static_cast<float>(y) + 0.5f - kSize / 2.0f;
  return std::sqrt(dx * dx + dy * dy);
}

void ExpectSphere(const std::vector<uint8_t>& rgba) {
  const int insideNotBone = CountPixels(rgba, kSize, kSize, [](int x, int y, const Rgba& p) {
    return Radius(x, y) < kSpherePixels - 2.0f && (IsWhite(p) || p.b >= p.r);
  });
  const int outsideNotWhite = CountPixels(rgba, kSize, kSize, [](int x, int y, const Rgba& p) {
    return Radius(x, y) > kSpherePixels + 2.0f && !IsWhite(p);
  });
  EXPECT_EQ(insideNotBone, 0);
  // Padding and its blend with air stay transparent: nothing shows outside.
  EXPECT_EQ(outsideNotWhite, 0);
}

TEST_F(VolumePass, BoneSphereShowsInsideItsRadiusOnly) {
  const std::vector<uint8_t> rgba = RenderPass(*m_views.main);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  ExpectSphere(rgba);
}

TEST_F(VolumePass, TexturesAndProgramServeTheSharingContext) {
  const std::vector<uint8_t> main = RenderPass(*m_views.main);
  const std::vector<uint8_t> fibula = RenderPass(*m_views.fibula);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  ExpectSphere(fibula);
  EXPECT_EQ(main, fibula);
}

TEST_F(VolumePass, SliceVariantsGiveThePixelsOfTheWholeProgram) {
  const std::vector<uint8_t> variants = RenderPass(*m_views.main);
  EnableSliceProgramVariants(false);
  const std::vector<uint8_t> whole = RenderPass(*m_views.main);
  EnableSliceProgramVariants(true);
  ExpectSphere(whole); // two empty pictures would agree too
  int differing = 0;
  for (size_t i = 0; i < whole.size(); ++i)
    if (whole[i] != variants[i]) ++differing;
  EXPECT_EQ(differing, 0);
}

float DepthAt(int x, int y) {
  float depth = -1.0f;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  return depth;
}

// Leaving out the empty parts of the slices changes no pixel, and the depth
// under the mouse is that of the whole slices again once restored: alone,
// with a cutting-plane band, with the lower-border bands, and interleaved
// with two segment rows.
TEST_F(VolumePass, SkippingEmptySpaceKeepsEveryPixelAndThePickDepth) {
  GLVolumeGraphics graphics;
  graphics.UploadIntensity(VOLUME_FIBULA, MakeIntensityTexels(PaddedSphere).data());
  graphics.UploadGradient(VOLUME_FIBULA, MakeGradientTexels(PaddedSphere).data());
  graphics.UploadLut(VOLUME_FIBULA, MakeStepLut(200, 90, 90, 90, 255).data(), -1024);
  TetraModel segments[2] = {MakeFiveTetraBox(Vector3f(0.5f, 0.6f, 0.5f)), MakeFiveTetraBox(Vector3f(0.4f, 0.6f, 0.5f))};
  for (MeshVertex& v : segments[1].m_pVertices) v.m_pos.x += 0.3f;
  Vector3f pos[MAX_SEG_PLANE_NUM], norm[MAX_SEG_PLANE_NUM];
  for (int i = 0; i < 4; ++i) {
    pos[i] = Vector3f(-0.3f + 0.2f * static_cast<float>(i), 0, 0);
    norm[i] = Vector3f(1, 0, 0);
  }
  const Vector3f cutPt(0.1f, 0, 0), cutNorm(1, 0, 0);
  // The lower-border band through the centres of pixel row 32.
  const Vector3f manPt(0, 0, -0.6f + 32.5f * 1.2f / kSize), manNorm(0, 0, 1);
  Vector3f oblique(0.3f, 0.9f, -0.3f);
  oblique.Normalize();

  enum Case { Plain, CutPlaneBand, Step1Bands, Segments };
  const int kMouse[2][2] = {{48, 48}, {12, 70}}; // on the sphere; in air
  for (Case c : {Plain, CutPlaneBand, Step1Bands, Segments})
    for (const auto& mouse : kMouse) {
      std::vector<uint8_t> rgba[2];
      float depth[2] = {};
      for (int skip = 0; skip < 2; ++skip) {
        EnableEmptySpaceSkipping(skip == 1);
        ASSERT_TRUE(m_views.main->MakeCurrent());
        BindVolumeTextures();
        SetMainCamera(kSize, kSize);
        SetUnsegmentedVolumeUniforms();
        SetUniform1i("cut_plane_num", c == CutPlaneBand ? 1 : 0);
        SetUniform3fv("cut_plane_pt", 1, &cutPt);
        SetUniform3fv("cut_plane_norm", 1, &cutNorm);
        SetUniform1i("is_ajust_man_surf", c == Step1Bands ? 1 : 0);
        SetUniform3f("man_plane_pt", manPt);
        SetUniform3f("man_plane_norm", manNorm);
        SetUniform1f("near_surf_range", 0.1f);
        g_maxSlices = 128;
        if (c == Segments) {
          SetUniform1i("seg_num", 2);
          SetUniform1f("alphaFib", 1.0f);
          SetUniform3fv("pos_c", MAX_SEG_PLANE_NUM, pos);
          SetUniform3fv("norm_c", MAX_SEG_PLANE_NUM, norm);
          m_slicer.SliceMulti(m_model, segments[0], segments[1], nullptr, oblique);
          m_slicer.DrawMulti(3);
        } else {
          m_slicer.Slice(m_model, Vector3f(0, 1, 0));
          m_slicer.Draw();
        }
        rgba[skip] = m_views.main->ReadRGBA();
        m_slicer.RestoreDepthAt(mouse[0], mouse[1]);
        depth[skip] = DepthAt(mouse[0], mouse[1]);
      }
      EnableEmptySpaceSkipping(true);
      SetUniform1i("cut_plane_num", 0);
      SetUniform1i("is_ajust_man_surf", 0);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      EXPECT_GT(CountPixels(rgba[0], kSize, kSize, [](int, int, const Rgba& p) { return !IsWhite(p); }), 100);
      EXPECT_TRUE(rgba[0] == rgba[1]) << "case " << c;
      EXPECT_LT(depth[0], 1.0f) << "case " << c;
      EXPECT_EQ(depth[0], depth[1]) << "case " << c;
    }
}

TEST_F(VolumePass, VertexArraysGiveThePixelsOfImmediateMode) {
  const std::vector<uint8_t> arrays = RenderPass(*m_views.main);

  // The same slicing drawn polygon by polygon, a triangle or a quad strip each.
  SetMainCamera(kSize, kSize);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
  UseSliceProgram(MAIN_NORMAL);
  for (int j = 0; j < m_slicer.m_nSlices; ++j) {
    const SliceList& list = m_slicer.m_pSliceLists[static_cast<size_t>(j)];
    for (int q = 0; q < list.m_nPolygons; ++q) {
      const SlicePolygon& p = list.m_pPolygons[static_cast<size_t>(q)];
      glBegin(p.m_nPoints == 3 ? GL_TRIANGLES : GL_QUAD_STRIP);
      for (int i = 0; i < p.m_nPoints; ++i) {
        glTexCoord3f(p.m_tex[i].x + 0.5f, p.m_tex[i].y + 0.5f, p.m_tex[i].z + 0.5f);
        glVertex3f(p.m_pos[i].x, p.m_pos[i].y, p.m_pos[i].z);
      }
      glEnd();
    }
  }
  glDisable(GL_BLEND);
  const std::vector<uint8_t> immediate = m_views.main->ReadRGBA();
  ExpectSphere(arrays); // two empty pictures would agree too
  int differing = 0;
  for (size_t i = 0; i < arrays.size(); ++i)
    if (arrays[i] != immediate[i]) ++differing;
  EXPECT_EQ(differing, 0);
}

TEST_F(VolumePass, SegmentRowsShowLilacWhereTheResectedMandibleVanishes) {
  GLVolumeGraphics graphics;
  const VoxelFunction bone = [](int, int, int) { return 1000; };
  graphics.UploadIntensity(VOLUME_FIBULA, MakeIntensityTexels(bone).data());
  graphics.UploadGradient(VOLUME_FIBULA, MakeGradientTexels(bone).data());
  graphics.UploadLut(VOLUME_FIBULA, MakeStepLut(200, 90, 90, 90, 255).data(), -1024);

  // Two small segment boxes left and right of the sphere, each inside its
  // own slab of end planes; the mandible between the outer end planes is
  // the resected region, drawn with the mandible opacity 0.
  auto segment = [](float x0) {
    TetraModel m = MakeFiveTetraBox(Vector3f(0.3f, 0.3f, 0.3f));
    for (MeshVertex& v : m.m_pVertices) v.m_pos.x += x0 + 0.15f;
    return m;
  };
  const TetraModel left = segment(-0.45f), right = segment(0.15f);
  Vector3f pos[MAX_SEG_PLANE_NUM], norm[MAX_SEG_PLANE_NUM];
  const float ends[4] = {-0.46f, -0.14f, 0.14f, 0.46f};
  for (int i = 0; i < 4; ++i) {
    pos[i] = Vector3f(ends[i], 0, 0);
    norm[i] = Vector3f(1, 0, 0);
  }
  ASSERT_TRUE(m_views.main->MakeCurrent());
  SetMainCamera(kSize, kSize);
  SetUniform3f("eye_vec", Vector3f(0, 1, 0));
  SetUniform1i("flag", FLAG_VOLUME);
  SetUniform1f("alpha", 0.0f);
  SetUniform1f("alphaFib", 1.0f);
  SetUniform1i("render_error", 0);
  SetUniform1i("seg_num", 2);
  SetUniform3fv("pos_c", MAX_SEG_PLANE_NUM, pos);
  SetUniform3fv("norm_c", MAX_SEG_PLANE_NUM, norm);
  g_maxSlices = 192;
  ASSERT_EQ(m_slicer.SliceMulti(m_model, left, right, nullptr, Vector3f(0, 1, 0)), 3);
  m_slicer.DrawMulti(3);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(GetUniform1i("flag"), FLAG_VOLUME_SLICES);
  const int lastRow = (m_slicer.m_nSlices - 1) % 3;
  EXPECT_EQ(GetUniform1i("state"), lastRow == 0 ? MAIN_CUT_SEG2 : lastRow);

  const std::vector<uint8_t> rgba = m_views.main->ReadRGBA();
  auto at = [&](float x, float z) {
    return PixelAt(rgba, kSize, static_cast<int>((x + 0.6f) / 1.2f * kSize),
                   static_cast<int>((z + 0.6f) / 1.2f * kSize));
  };
  const Rgba first = at(-0.3f, 0), second = at(0.3f, 0), middle = at(0, 0);
  // Lilac: blue and red over green; the second segment darker.
  EXPECT_GT(first.b, first.g + 20);
  EXPECT_GT(first.r, first.g + 10);
  EXPECT_GT(second.b, second.g + 10);
  EXPECT_LT(second.r + second.g + second.b, first.r + first.g + first.b);
  EXPECT_TRUE(IsWhite(middle)) << middle.r << " " << middle.g << " " << middle.b;

  // A slicing without planes draws nothing and still leaves the slice mode.
  SetMainCamera(kSize, kSize);
  SetUniform1i("flag", FLAG_VOLUME);
  g_maxSlices = 0;
  m_slicer.Slice(m_model, Vector3f(0, 1, 0));
  m_slicer.Draw();
  g_maxSlices = MAX_SLICES;
  EXPECT_EQ(GetUniform1i("flag"), FLAG_VOLUME_SLICES);
  const std::vector<uint8_t> empty = m_views.main->ReadRGBA();
  EXPECT_EQ(CountPixels(empty, kSize, kSize, [](int, int, const Rgba& p) { return !IsWhite(p); }), 0);
}

} // namespace
