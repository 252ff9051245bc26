/*
 * Builds the GL state and synthetic inputs that the view tests feed to the graphics code.
 * GLViewPair makes two sharing contexts and runs the per-context set-up in each. The camera and
 * uniform helpers act on whichever context is current. The texel, lookup-table and box-model
 * makers turn plain functions and sizes into the arrays and meshes the renderer takes, with voxel
 * arrays laid out i fastest, then j, then k. ArrangeTwoFrontSegments drives a document rather than
 * GL.
 */
#include "support/RenderScene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <mutex>

#include "core/VolumeGraphics.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "render/GLVolumeGraphics.h"
#include "render/OpenGLView.h"
#include "render/ShaderContract.h"
#include "render/ShaderProgram.h"
#include "render/ShaderUniforms.h"

bool GLViewPair::Create(int width, int height, std::string* error) {
  main = OffscreenContext::Create(width, height, nullptr, error);
  if (!main) return false;
  // Passing main as share lets the fibula context use the texture names that are generated below
  // only in main.
  fibula = OffscreenContext::Create(width, height, main.get(), error);
  if (!fibula) return false;
  if (!main->MakeCurrent()) {
    *error = "cannot make the main context current";
    return false;
  }
  // Fixed-function state belongs to each context and is not shared, so it is set here and again
  // after switching to fibula.
  SetViewFixedFunctionState();
  InitShaderProgram();
  GenerateTextureNames();
  if (!fibula->MakeCurrent()) {
    *error = "cannot make the fibula context current";
    return false;
  }
  SetViewFixedFunctionState();
  InitShaderProgram();
  // Ends with main current, so callers start in main; the result is false if that last switch
  // fails.
  return main->MakeCurrent();
}

void SetViewFixedFunctionState() {
  glEnable(GL_AUTO_NORMAL);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  OpenGLView::SetLightingState();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void SetMainCamera(int width, int height, double zoom) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The half-width is 0.6 / zoom, e.g. zoom 2 gives x and y from -0.3 to 0.3; the ±1024 depth
  // range keeps anything inside that slab from being clipped.
  glOrtho(-0.6 / zoom, 0.6 / zoom, -0.6 / zoom, 0.6 / zoom, -1024.0, 1024.0);
  // Both glOrtho and gluLookAt multiply onto the projection matrix, so the view transform lives
  // there and the modelview stays identity for the models.
  gluLookAt(0.0, -2.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // With an identity modelview the light position is taken as given, so light 0 sits at (0, -2,
  // 0), the eye point of gluLookAt.
  const GLfloat light[4] = {0.0f, -2.0f, 0.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
}

void SetUnsegmentedVolumeUniforms() {
  SetUniform1i("flag", FLAG_SURFACE);
  SetUniform3f("eye_vec", Vector3f(0, 1, 0));
  SetUniform1i("flag", FLAG_VOLUME);
  SetUniform1i("gray", UNIT_MANDIBLE_GRAY);
  SetUniform1i("lut", UNIT_MANDIBLE_LUT);
  SetUniform1i("grad_all", UNIT_MANDIBLE_GRAD);
  SetUniform1f("alpha", 0.1f);
  SetUniform1f("alphaFib", 1.0f);
  SetUniform1i("render_error", 0);
  SetUniform1i("seg_num", 0);
  SetUniform1i("state", MAIN_NORMAL);
}

namespace {
constexpr int kN = VOLUME_TEXTURE_SIZE;
}

std::vector<uint16_t> MakeIntensityTexels(const VoxelFunction& voxel) {
  // One 16-bit texel per voxel of the kN³ grid, filled with i fastest to match the indexing used
  // in MakeGradientTexels.
  std::vector<uint16_t> t(static_cast<size_t>(kN) * kN * kN);
  size_t n = 0;
  for (int k = 0; k < kN; ++k)
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i) t[n++] = static_cast<uint16_t>(voxel(i, j, k) + 1024);
  return t;
}

std::vector<uint8_t> MakeGradientTexels(const VoxelFunction& voxel) {
  std::vector<int> v(static_cast<size_t>(kN) * kN * kN);
  size_t n = 0;
  for (int k = 0; k < kN; ++k)
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i) v[n++] = voxel(i, j, k);
  // Neighbours outside the grid read as -1024, so the border sees a steep edge: a uniform 0 HU
  // volume gives a difference of 1024 at i = 0.
  auto at = [&](int i, int j, int k) {
    if (i < 0 || j < 0 || k < 0 || i >= kN || j >= kN || k >= kN) return -1024;
    return v[(static_cast<size_t>(k) * kN + static_cast<size_t>(j)) * kN + static_cast<size_t>(i)];
  };
  // Maps a signed difference onto a byte centred at 127: d = 0 gives 127, d = -255 gives 0, d =
  // 255 gives 255, and larger magnitudes clamp, so the 1024 border step becomes 255.
  auto toByte = [](int d) {
    int b = static_cast<int>(static_cast<float>(d) + 255.0f) / 2;
    return static_cast<uint8_t>(b < 0 ? 0 : (b > 255 ? 255 : b));
  };
  std::vector<uint8_t> g(v.size() * 4);
  n = 0;
  for (int k = 0; k < kN; ++k)
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i) {
        g[n++] = toByte(at(i + 1, j, k) - at(i - 1, j, k));
        g[n++] = toByte(at(i, j + 1, k) - at(i, j - 1, k));
        g[n++] = toByte(at(i, j, k + 1) - at(i, j, k - 1));
        g[n++] = 255;
      }
  return g;
}

std::vector<uint8_t> MakeStepLut(int lowHU, int r, int g, int b, int a) {
  std::vector<uint8_t> lut(static_cast<size_t>(LUT_TEXTURE_WIDTH) * 4, 0);
  // Entry e stands for HU e - 1024; e.g. lowHU = 200 colours entries 1224 onward and leaves those
  // below all zero. A lowHU below -1024 gives negative starts, which are skipped, so the whole
  // table is coloured.
  for (int e = lowHU + 1024; e < LUT_TEXTURE_WIDTH; ++e) {
    if (e < 0) continue;
    lut[static_cast<size_t>(e) * 4 + 0] = static_cast<uint8_t>(r);
    lut[static_cast<size_t>(e) * 4 + 1] = static_cast<uint8_t>(g);
    lut[static_cast<size_t>(e) * 4 + 2] = static_cast<uint8_t>(b);
    lut[static_cast<size_t>(e) * 4 + 3] = static_cast<uint8_t>(a);
  }
  return lut;
}

TetraModel MakeBoxModel(int n, const Vector3f& extent) {
  TetraModel m;
  // side = n + 1 vertices per axis; rest positions are i/n - 0.5, e.g. n = 2 gives -0.5, 0 and
  // 0.5.
  const int side = n + 1;
  m.m_nVertex = side * side * side;
  m.m_pVertices.resize(static_cast<size_t>(m.m_nVertex));
  auto index = [side](int i, int j, int k) { return (k * side + j) * side + i; };
  for (int k = 0; k < side; ++k)
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) {
        MeshVertex& v = m.m_pVertices[static_cast<size_t>(index(i, j, k))];
        v.m_orgPos = Vector3f(static_cast<float>(i) / static_cast<float>(n) - 0.5f,
                              static_cast<float>(j) / static_cast<float>(n) - 0.5f,
                              static_cast<float>(k) / static_cast<float>(n) - 0.5f);
        v.m_pos = v.m_orgPos.Scaled(extent);
      }
  // Each cube as the six paths from its low corner to its high corner.
  const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        for (const auto& p : perms) {
          int c[3] = {i, j, k};
          MeshTetra t;
          t.m_v[0] = index(c[0], c[1], c[2]);
          for (int s = 0; s < 3; ++s) {
            // Stepping one axis at a time in permutation order walks from low to high corner; for
            // n = 1 and {0, 1, 2} the corners are 0, 1, 3, 7. All six share the 0–7 diagonal,
            // giving 6n³ tetrahedra in all.
            ++c[p[s]];
            t.m_v[s + 1] = index(c[0], c[1], c[2]);
          }
          m.m_pTetras.push_back(t);
        }
  m.m_nTetra = static_cast<int>(m.m_pTetras.size());
  return m;
}

TetraModel MakeFiveTetraBox(const Vector3f& extent) {
  TetraModel m = MakeBoxModel(1, extent);
  // Corner index: x + 2y + 4z.
  const int tetras[5][4] = {{1, 0, 3, 5}, {2, 0, 3, 6}, {4, 0, 5, 6}, {7, 3, 5, 6}, {0, 3, 5, 6}};
  // Replaces the six tetrahedra with five over the same eight vertices: corners 1, 2, 4 and 7,
  // each with its three neighbours among 0, 3, 5, 6, and the middle one made of those four.
  m.m_pTetras.assign(5, MeshTetra());
  for (int t = 0; t < 5; ++t)
    for (int i = 0; i < 4; ++i) m.m_pTetras[static_cast<size_t>(t)].m_v[i] = tetras[t][i];
  // m_nTetra is set by hand so it matches the replaced list.
  m.m_nTetra = 5;
  return m;
}

int CountPixels(const std::vector<uint8_t>& rgba, int width, int height,
                const std::function<bool(int x, int y, const Rgba&)>& predicate) {
  // rgba must hold at least width*height*4 bytes, since PixelAt indexes without checks.
  int count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (predicate(x, y, PixelAt(rgba, width, x, y))) ++count;
  return count;
}

bool ArrangeTwoFrontSegments(CRZBasicFrameworkDoc& d) {
  d.m_segmentCount = 2;
  d.m_mandibleRefPoints[0] = Vector3f(-0.1f, -0.3f, -0.1f);
  d.m_mandibleRefPoints[1] = Vector3f(0.0f, -0.3f, -0.1f);
  d.m_mandibleRefPoints[2] = Vector3f(0.1f, -0.3f, -0.1f);
  d.m_mandibleRefPointCount = 3;
  // The lock covers both calls; placement runs only when ArrangeSegments returns true.
  std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
  return d.ArrangeSegments() && d.UpdateSegmentPlacement();
}
