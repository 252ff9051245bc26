// The colourings of the volume mode on one slice, each against a small CPU
// rendition of the shading rules, drawn by the whole program and by the
// slice-program variant chosen for the same uniforms (which must agree to
// the bit).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "render/GLVolumeGraphics.h"
#include "render/ShaderContract.h"
#include "render/ShaderUniforms.h"
#include "support/RenderScene.h"

namespace {

constexpr int kSize = 64;
constexpr float kPixel = 1.2f / kSize; // model units per pixel
constexpr float kSliceY = 0.05f;
constexpr float kHalf = 0.4f; // the slice spans -0.4 .. 0.4 in x and z
constexpr float kBand = 1.0f / 1024.0f;

// Centre of pixel column (or row) i, model units.
float Centre(int i) { return -0.6f + (static_cast<float>(i) + 0.5f) * kPixel; }
// Edge between pixel i - 1 and i: planes placed there divide pixels cleanly.
float Edge(int i) { return -0.6f + static_cast<float>(i) * kPixel; }

// Both volumes hold 1000 HU everywhere; the tables give the mandible and
// the fibula each its own colour there; the gradient points the same way
// everywhere. The fibula's error is 0.5 for x > 0 and 0 elsewhere, its mask
// set for z > 0.
const uint8_t kGradient[4] = {100, 30, 200, 255};
const float kManColour[3] = {200 / 255.0f, 150 / 255.0f, 100 / 255.0f};
const float kFibColour[3] = {120 / 255.0f, 200 / 255.0f, 180 / 255.0f};
constexpr int kErrorGrid = 8;

struct Uniforms {
  int state = MAIN_NORMAL;
  float alpha = 0.3f;
  float alphaFib = 0.8f;
  int segNum = 0;
  Vector3f posC[MAX_SEG_PLANE_NUM], normC[MAX_SEG_PLANE_NUM];
  Vector3f posR[6], normR[6];
  int cutNum = 0;
  Vector3f cutPt[MAX_CUT_PLANE_NUM], cutNorm[MAX_CUT_PLANE_NUM];
  Vector3f manPt, manNorm;
  float nearRange = 0.0f;
  int adjust = 0;
  int renderError = 0;
  int useMask = 0;
};

void Apply(const Uniforms& u) {
  SetUniform3f("eye_vec", Vector3f(0, 1, 0));
  SetUniform1i("state", u.state);
  bool mandible = IsMandibleState(u.state);
  SetUniform1i("gray", mandible ? UNIT_MANDIBLE_GRAY : UNIT_FIBULA_GRAY);
  SetUniform1i("lut", mandible ? UNIT_MANDIBLE_LUT : UNIT_FIBULA_LUT);
  SetUniform1i("grad_all", mandible ? UNIT_MANDIBLE_GRAD : UNIT_FIBULA_GRAD);
  SetUniform1f("alpha", u.alpha);
  SetUniform1f("alphaFib", u.alphaFib);
  SetUniform1i("seg_num", u.segNum);
  SetUniform3fv("pos_c", MAX_SEG_PLANE_NUM, u.posC);
  SetUniform3fv("norm_c", MAX_SEG_PLANE_NUM, u.normC);
  const char* posR[6] = {"pos_r0", "pos_r1", "pos_r2", "pos_r3", "pos_r4", "pos_r5"};
  const char* normR[6] = {"norm_r0", "norm_r1", "norm_r2", "norm_r3", "norm_r4", "norm_r5"};
  for (int i = 0; i < 6; ++i) {
    SetUniform3f(posR[i], u.posR[i]);
    SetUniform3f(normR[i], u.normR[i]);
  }
  SetUniform1i("cut_plane_num", u.cutNum);
  SetUniform3fv("cut_plane_pt", MAX_CUT_PLANE_NUM, u.cutPt);
  SetUniform3fv("cut_plane_norm", MAX_CUT_PLANE_NUM, u.cutNorm);
  SetUniform3f("man_plane_pt", u.manPt);
  SetUniform3f("man_plane_norm", u.manNorm);
  SetUniform1f("near_surf_range", u.nearRange);
  SetUniform1i("is_ajust_man_surf", u.adjust);
  SetUniform1i("render_error", u.renderError);
  SetUniform1i("use_error_mask", u.useMask);
}

float Dot(const Vector3f& a, const Vector3f& b) { return a.Dot(b); }
Vector3f Normalized(Vector3f v) {
  v.Normalize();
  return v;
}

// The expected RGBA (0..1, before blending) of the fragment at P; alpha < 0
// means no colour is written.
struct Colour {
  float r, g, b, a;
};

Colour Reference(const Uniforms& u, const Vector3f& P) {
  const bool mainState = IsMandibleState(u.state);
  const bool bandOn = mainState && u.adjust != 0 && u.manNorm.Length() > 0.0f;
  if (bandOn && std::fabs(Dot(u.manNorm, P - u.manPt)) <= kBand) return {0, 1, 0, 0.3f};

  const float* base = mainState ? kManColour : kFibColour;
  float c[4] = {base[0], base[1], base[2], 1.0f};
  const float e = P.x > 0 ? 0.5f : 0.0f;
  const float m = P.z > 0 ? 1.0f : 0.0f;

  bool outside = false;
  if (mainState)
    for (int i = 0; i < u.cutNum; ++i) {
      const float s = Dot(P - u.cutPt[i], u.cutNorm[i]);
      if (std::fabs(s) <= kBand) c[0] = 0, c[1] = 1, c[2] = 1;
      if (s < 0) outside = true;
    }

  Vector3f g(kGradient[0] / 255.0f * 2 - 1, kGradient[1] / 255.0f * 2 - 1, kGradient[2] / 255.0f * 2 - 1);
  Vector3f n = Normalized(-g);
  if (Dot(n, Vector3f(0, 1, 0)) > 0) n = -n;
  const Vector3f L(0, -2, 0);
  const Vector3f l = Normalized(L);
  const Vector3f view = Normalized(P - L);
  const Vector3f h = Normalized(view - l);
  const float dotLight = std::clamp(Dot(n, l), 0.0f, 1.0f);
  const float specular = std::clamp(std::pow(std::max(Dot(n, h), 0.0f), 20.0f), 0.0f, 1.0f);
  const float light = 0.4f + 0.8f * dotLight + specular * 0.8f;

  if (bandOn) {
    const Vector3f t = P - u.manPt;
    if (std::fabs(Dot(u.manNorm, t)) < u.nearRange && Dot(t, u.manNorm) > 0) c[0] = 0, c[1] = 1, c[2] = 1;
  }
  auto shaded = [&](float a) { return Colour{light * c[0], light * c[1], light * c[2], a}; };
  const float lilac[3] = {0.8f, 0.6f, 0.85f};

  switch (u.state) {
  case MAIN_NORMAL:
  case SUB_NORMAL:
    return shaded(c[3] * 0.125f);
  case MAIN_PLAN1:
  case MAIN_PLAN2:
  case MAIN_PLAN3: {
    const int k = u.state, i = 2 * (k - 1);
    if (Dot(P - u.posC[i], u.normC[i]) < 0 || Dot(P - u.posC[i + 1], u.normC[i + 1]) >= 0) return {0, 0, 0, 0};
    for (int j = 0; j < 3; ++j) c[j] = lilac[j] * (1.0f - 0.2f * static_cast<float>(k - 1));
    if (u.renderError != 0 && e != 0 && !(u.useMask != 0 && m < 0.5f)) {
      // Error ramp entry k is (k, 255 - k, 60); 0.5 falls between 127 and 128.
      c[0] = 127.5f / 255, c[1] = 127.5f / 255, c[2] = 60.0f / 255;
    }
    return shaded(c[3] * 0.25f * u.alphaFib);
  }
  case MAIN_CUT_SEG2:
  case MAIN_CUT_SEG3: {
    const int j = 2 * (u.segNum - 1) + 1;
    const bool replaced = Dot(P - u.posC[0], u.normC[0]) > 0 && Dot(P - u.posC[j], u.normC[j]) < 0 && !outside;
    return shaded(replaced ? c[3] * (0.125f * u.alpha * 4.0f) : c[3] * 0.5f);
  }
  case SUB_PLAN_SEG2:
  case SUB_PLAN_SEG3: {
    const int segments = u.state == SUB_PLAN_SEG3 ? 3 : 2;
    for (int s = 0; s < segments; ++s)
      if (Dot(P - u.posR[2 * s], u.normR[2 * s]) > 0 && Dot(P - u.posR[2 * s + 1], u.normR[2 * s + 1]) < 0)
        for (int j = 0; j < 3; ++j) c[j] = lilac[j] * (1.0f - 0.2f * static_cast<float>(s));
    return shaded(c[3] * 0.125f);
  }
  default:
    return {0, 0, 0, -1};
  }
}

// Over a white, opaque background.
Rgba Composite(const Colour& c) {
  if (c.a < 0) return {255, 255, 255, 255};
  auto channel = [&](float v) {
    const float out = std::clamp(v, 0.0f, 1.0f) * c.a + (1.0f - c.a);
    return static_cast<int>(std::lround(out * 255.0f));
  };
  return {channel(c.r), channel(c.g), channel(c.b), 255};
}

class ShaderStates : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_views.Create(kSize, kSize, &error)) << error;
    GLVolumeGraphics graphics;
    const std::vector<uint16_t> intensity = MakeIntensityTexels([](int, int, int) { return 1000; });
    std::vector<uint8_t> gradient(intensity.size() * 4);
    for (size_t i = 0; i < gradient.size(); ++i) gradient[i] = kGradient[i % 4];
    auto lut = [](const float* colour) {
      return MakeStepLut(500, static_cast<int>(std::lround(colour[0] * 255)),
                         static_cast<int>(std::lround(colour[1] * 255)), static_cast<int>(std::lround(colour[2] * 255)),
                         255);
    };
    for (int slot : {VOLUME_MANDIBLE, VOLUME_FIBULA}) {
      graphics.UploadIntensity(slot, intensity.data());
      graphics.UploadGradient(slot, gradient.data());
      graphics.UploadLut(slot, lut(slot == VOLUME_MANDIBLE ? kManColour : kFibColour).data(), -1024);
    }
    std::vector<uint16_t> errors(kErrorGrid * kErrorGrid * kErrorGrid);
    std::vector<uint8_t> mask(errors.size());
    for (int k = 0; k < kErrorGrid; ++k)
      for (int j = 0; j < kErrorGrid; ++j)
        for (int i = 0; i < kErrorGrid; ++i) {
          const size_t n = static_cast<size_t>((k * kErrorGrid + j) * kErrorGrid + i);
          errors[n] = i >= kErrorGrid / 2 ? 32768 : 0;
          mask[n] = k >= kErrorGrid / 2 ? 255 : 0;
        }
    graphics.UploadError(kErrorGrid, kErrorGrid, kErrorGrid, errors.data());
    graphics.UploadMask(kErrorGrid, kErrorGrid, kErrorGrid, mask.data());
    std::vector<uint8_t> ramp(ERROR_LUT_SIZE * 4);
    for (int k = 0; k < ERROR_LUT_SIZE; ++k) {
      ramp[static_cast<size_t>(k) * 4 + 0] = static_cast<uint8_t>(k);
      ramp[static_cast<size_t>(k) * 4 + 1] = static_cast<uint8_t>(255 - k);
      ramp[static_cast<size_t>(k) * 4 + 2] = 60;
      ramp[static_cast<size_t>(k) * 4 + 3] = 255;
    }
    graphics.UploadErrorLut(ramp.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // The slice drawn with the whole program (variant false) or the variant.
  std::vector<uint8_t> Draw(const Uniforms& u, bool variant) {
    SetMainCamera(kSize, kSize);
    Apply(u);
    SetUniform1i("flag", FLAG_VOLUME_SLICES);
    if (variant)
      UseSliceProgram(u.state);
    else
      UseShaderProgram();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    const float corners[4][2] = {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
    for (const auto& xz : corners) {
      glTexCoord3f(xz[0] + 0.5f, kSliceY + 0.5f, xz[1] + 0.5f);
      glVertex3f(xz[0], kSliceY, xz[1]);
    }
    glEnd();
    glDisable(GL_BLEND);
    UseShaderProgram();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return m_views.main->ReadRGBA();
  }

  // Pixels that differ from the reference by more than 2 in any channel,
  // among those inside the slice that skip() does not exclude.
  int Mismatches(const Uniforms& u, const std::vector<uint8_t>& rgba,
                 const std::function<bool(const Vector3f&)>& skip) {
    int bad = 0;
    for (int py = 0; py < kSize; ++py)
      for (int px = 0; px < kSize; ++px) {
        const Vector3f P(Centre(px), kSliceY, Centre(py));
        if (std::fabs(P.x) > kHalf - kPixel || std::fabs(P.z) > kHalf - kPixel || skip(P)) continue;
        const Rgba want = Composite(Reference(u, P));
        const Rgba got = PixelAt(rgba, kSize, px, py);
        if (std::abs(got.r - want.r) > 2 || std::abs(got.g - want.g) > 2 || std::abs(got.b - want.b) > 2) {
          if (bad < 3)
            ADD_FAILURE() << "state " << u.state << " at (" << P.x << ", " << P.z << "): got " << got.r << " " << got.g
                          << " " << got.b << ", want " << want.r << " " << want.g << " " << want.b;
          ++bad;
        }
      }
    return bad;
  }

  void Check(
      const Uniforms& u, const std::function<bool(const Vector3f&)>& skip = [](const Vector3f&) { return false; }) {
    const std::vector<uint8_t> whole = Draw(u, false);
    const std::vector<uint8_t> variant = Draw(u, true);
    EXPECT_EQ(Mismatches(u, whole, skip), 0) << "state " << u.state;
    EXPECT_TRUE(whole == variant) << "state " << u.state << ": the variant differs from the whole program";
  }

  GLViewPair m_views;
};

// Near the middle the filtered error and mask volumes blend their halves.
bool NearErrorEdges(const Vector3f& P) { return std::fabs(P.x) < 0.1f || std::fabs(P.z) < 0.1f; }

TEST_F(ShaderStates, MandibleWithCuttingPlaneBandsAndStep1Bands) {
  Uniforms u;
  Check(u); // plain mandible rows
  u.cutNum = 2;
  u.cutPt[0] = Vector3f(Centre(40), 0, 0); // a band through pixel column 40
  u.cutNorm[0] = Vector3f(1, 0, 0);
  u.cutPt[1] = Vector3f(0, 0, Centre(20));
  u.cutNorm[1] = Vector3f(0, 0, -1);
  Check(u);
  u.adjust = 1;
  u.manPt = Vector3f(0, 0, Centre(30)); // the Step1 band on pixel row 30, the scan band above it
  u.manNorm = Vector3f(0, 0, 1);
  u.nearRange = 5.5f * kPixel;
  Check(u);
  // With a zero plane normal neither Step1 band shows.
  u.manNorm = Vector3f();
  Check(u);
}

TEST_F(ShaderStates, ResectedRegionOfTwoAndThreeSegmentViews) {
  Uniforms u;
  u.state = MAIN_CUT_SEG2;
  u.segNum = 2;
  u.posC[0] = Vector3f(Edge(22), 0, 0);
  u.normC[0] = Vector3f(1, 0, 0);
  u.posC[3] = Vector3f(Edge(45), 0, 0);
  u.normC[3] = Vector3f(1, 0, 0);
  Check(u);
  // A cutting plane marks z < 0 outside: only the rest of the span is replaced.
  u.cutNum = 1;
  u.cutPt[0] = Vector3f(0, 0, Edge(32));
  u.cutNorm[0] = Vector3f(0, 0, 1);
  Check(u);
  u.state = MAIN_CUT_SEG3;
  u.segNum = 3;
  u.posC[5] = Vector3f(Edge(50), 0, 0);
  u.normC[5] = Vector3f(1, 0, 0);
  u.alpha = 0.0f;
  Check(u);
}

TEST_F(ShaderStates, LilacSegmentRowsAndTheErrorRamp) {
  Uniforms u;
  for (int k = 1; k <= 3; ++k) {
    u.posC[2 * (k - 1)] = Vector3f(Edge(10 + 12 * k), 0, 0);
    u.normC[2 * (k - 1)] = Vector3f(1, 0, 0);
    u.posC[2 * (k - 1) + 1] = Vector3f(Edge(20 + 12 * k), 0, 0);
    u.normC[2 * (k - 1) + 1] = Vector3f(1, 0, 0);
  }
  for (int state : {MAIN_PLAN1, MAIN_PLAN2, MAIN_PLAN3}) {
    u.state = state;
    Check(u);
  }
  // The first segment over both error halves, without and with the mask.
  u.state = MAIN_PLAN1;
  u.posC[0] = Vector3f(Edge(14), 0, 0);
  u.posC[1] = Vector3f(Edge(50), 0, 0);
  u.renderError = 1;
  Check(u, NearErrorEdges);
  u.useMask = 1;
  Check(u, NearErrorEdges);
}

// The error and mask volumes of a case start as zeros; the single zero texel
// that stands for them must draw as a whole volume of zeros does. The whole
// volumes here are zero except for a corner texel that no fragment of the
// slice reaches, so that they are uploaded whole.
TEST_F(ShaderStates, ZeroErrorVolumesDrawAsTheirStandIn) {
  Uniforms u;
  u.state = MAIN_PLAN1;
  u.posC[0] = Vector3f(Edge(14), 0, 0);
  u.normC[0] = Vector3f(1, 0, 0);
  u.posC[1] = Vector3f(Edge(50), 0, 0);
  u.normC[1] = Vector3f(1, 0, 0);
  u.renderError = 1;
  GLVolumeGraphics graphics;
  std::vector<uint16_t> errors(kErrorGrid * kErrorGrid * kErrorGrid, 0);
  std::vector<uint8_t> mask(errors.size(), 0);
  for (int useMask : {0, 1}) {
    u.useMask = useMask;
    graphics.UploadError(kErrorGrid, kErrorGrid, kErrorGrid, errors.data());
    graphics.UploadMask(kErrorGrid, kErrorGrid, kErrorGrid, mask.data());
    const std::vector<uint8_t> standIn = Draw(u, false);
    errors[0] = 65535;
    mask[0] = 255;
    graphics.UploadError(kErrorGrid, kErrorGrid, kErrorGrid, errors.data());
    graphics.UploadMask(kErrorGrid, kErrorGrid, kErrorGrid, mask.data());
    errors[0] = 0;
    mask[0] = 0;
    EXPECT_TRUE(standIn == Draw(u, false)) << "mask " << useMask;
    EXPECT_TRUE(standIn == Draw(u, true)) << "mask " << useMask;
  }
}

TEST_F(ShaderStates, FibulaViewSegmentsAndUnknownStates) {
  Uniforms u;
  u.state = SUB_NORMAL;
  Check(u);
  for (int s = 0; s < 3; ++s) {
    u.posR[2 * s] = Vector3f(0, 0, Edge(14 + 12 * s));
    u.normR[2 * s] = Vector3f(0, 0, 1);
    u.posR[2 * s + 1] = Vector3f(0, 0, Edge(26 + 12 * s));
    u.normR[2 * s + 1] = Vector3f(0, 0, 1);
  }
  // Bands that hold in the fibula view change nothing there.
  u.adjust = 1;
  u.manNorm = Vector3f(0, 0, 1);
  u.nearRange = 0.2f;
  u.cutNum = 1;
  u.cutNorm[0] = Vector3f(1, 0, 0);
  for (int state : {SUB_PLAN_SEG2, SUB_PLAN_SEG3}) {
    u.state = state;
    Check(u);
  }
  u.state = 4; // never drawn: no colour
  Check(u);
}

} // namespace
