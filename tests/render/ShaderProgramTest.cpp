// Program set-up and the uniform contract: entry points, sampler units set
// at link time, surface shading under colour material, info logs, values
// that reach programs made current later.
#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <string>

#include "render/GLEntryPoints.h"
#include "render/ShaderContract.h"
#include "render/ShaderProgram.h"
#include "render/ShaderUniforms.h"
#include "support/RenderScene.h"

namespace {

constexpr int kSize = 64;

// Each test builds a fresh pair of kSize by kSize off-screen views; Create writes its reason into
// error when it fails, and the assertion prints it.
class ShaderProgram : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_views.Create(kSize, kSize, &error)) << error;
  }
  // Reads the current value of an int uniform from program, g_shaderProgram by default. For a name
  // the program lacks, the location is -1, GL writes nothing, and the -1 stays, so any expected
  // unit check fails.
  int UniformInt(const char* name, GLuint program = g_shaderProgram) {
    GLint v = -1;
    glp::glGetUniformiv(program, glp::glGetUniformLocation(program, name), &v);
    return v;
  }
  GLViewPair m_views;
};

TEST_F(ShaderProgram, EverySamplerHasItsOwnUnitSoDrawsAreNotRefused) {
  // Zero means every entry point was found; the missing-entry test below shows a nonzero count
  // after a miss.
  EXPECT_EQ(LoadGLEntryPoints(), 0);
  ASSERT_NE(g_shaderProgram, 0u);
  // The main context still runs the program it made itself; the fibula
  // context's, g_shaderProgram, serves both once a view makes it current.
  GLint mainProgram = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &mainProgram);
  ASSERT_NE(mainProgram, 0);
  // Each sampler with the texture unit it must hold from link time on. The units are all distinct
  // because GL refuses a draw with GL_INVALID_OPERATION when samplers of different types share a
  // unit.
  const struct {
    const char* name;
    int unit;
  } samplers[] = {{"gray", 0},       {"lut", 4},        {"grad_all", 18},      {"fib_mask", 12},
                  {"fib_error", 13}, {"lut_error", 14}, {"gray_below_man", 1}, {"gray_below_fib", 6}};
  // Both programs must carry the same assignments, since the fibula context's program later serves
  // the main view too.
  for (GLuint program : {static_cast<GLuint>(mainProgram), g_shaderProgram})
    for (const auto& s : samplers) EXPECT_EQ(UniformInt(s.name, program), s.unit) << s.name;

  // Before any texture or segment exists, a volume draw goes through.
  SetMainCamera(kSize, kSize);
  // A volume draw samples every declared sampler, so a shared unit would show up in the glGetError
  // check below, even with no texture bound yet.
  SetUniform1i("flag", FLAG_VOLUME);
  glBegin(GL_TRIANGLES);
  glVertex3f(-0.5f, 0, -0.5f);
  glVertex3f(0.5f, 0, -0.5f);
  glVertex3f(0, 0, 0.5f);
  glEnd();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgram, SurfaceShadingGivesEachObjectItsOwnColour) {
  SetMainCamera(kSize, kSize);
  SetUniform1i("flag", FLAG_SURFACE);
  glNormal3f(0, -1, 0);
  // Red left, green right: as two batches, then both in one batch.
  auto quad = [](float x0, float x1) {
    glVertex3f(x0, 0, -0.2f);
    glVertex3f(x1, 0, -0.2f);
    glVertex3f(x1, 0, 0.2f);
    glVertex3f(x0, 0, 0.2f);
  };
  // Two batches first, then one. In both, each quad must take the glColor3f set before its own
  // vertices.
  for (int batches : {2, 1}) {
    SetMainCamera(kSize, kSize);
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    quad(-0.5f, -0.1f);
    if (batches == 2) {
      glEnd();
      glBegin(GL_QUADS);
    }
    glColor3f(0, 1, 0);
    quad(0.1f, 0.5f);
    glEnd();
    const std::vector<uint8_t> rgba = m_views.main->ReadRGBA();
    // Pixel centres at x = -0.3 and 0.3, z = 0; light at (0, -2, 0).
    for (int side = 0; side < 2; ++side) {
      // Worked example for side 0: x = -0.3 gives px = 0.3 / 1.2 * 64 = 16, whose centre px0 is
      // -0.290625. Row 32's centre py0 is 0.009375, so it stands in for z = 0.
      const float x = side == 0 ? -0.3f : 0.3f;
      const int px = static_cast<int>((x + 0.6f) / 1.2f * kSize);
      const float px0 = -0.6f + (static_cast<float>(px) + 0.5f) * 1.2f / kSize;
      const float py0 = -0.6f + (kSize / 2 + 0.5f) * 1.2f / kSize;
      // This is the vector from the fragment to the light. The normal is (0, -1, 0), so the
      // diffuse term is -l.y, about 0.99 here.
      Vector3f l = Vector3f(0, -2, 0) - Vector3f(px0, 0, py0);
      l.Normalize();
      const float diffuse = std::clamp(-l.y, 0.0f, 1.0f);
      const float specular = std::clamp(std::pow(std::max(-l.y, 0.0f), 20.0f), 0.0f, 1.0f);
      // The quad's own channel gets ambient 0.4 plus diffuse and specular and clamps to 255. The
      // other channels get only the specular term, 0.8 * 0.99^20, which is about 0.65 or 165.
      const float own = 0.4f + 0.8f * diffuse + 0.8f * specular, other = 0.8f * specular;
      auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      const Rgba p = PixelAt(rgba, kSize, px, kSize / 2);
      EXPECT_NEAR(p.r, byte(side == 0 ? own : other), 3) << batches << " batches, side " << side;
      EXPECT_NEAR(p.g, byte(side == 0 ? other : own), 3) << batches << " batches, side " << side;
      EXPECT_NEAR(p.b, byte(other), 3);
    }
  }
}

TEST_F(ShaderProgram, InfoLogsArePrintedOnlyWhenThereIsSomethingToSay) {
  auto compile = [](const char* source) {
    GLuint shader = glp::glCreateShader(GL_FRAGMENT_SHADER);
    glp::glShaderSource(shader, 1, &source, nullptr);
    glp::glCompileShader(shader);
    return shader;
  };
  GLuint bad = compile("void main() { gl_FragColor = undefined_thing; }");
  GLuint good = compile("void main() { gl_FragColor = vec4(1.0); }");
  // Each print is captured separately, so the good shader's output can be checked as exactly
  // empty.
  testing::internal::CaptureStderr();
  PrintShaderInfoLog(bad);
  const std::string badLog = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  PrintShaderInfoLog(good);
  const std::string goodLog = testing::internal::GetCapturedStderr();
  // The failing shader's log must start with the header, name the undefined identifier and end
  // with a blank line.
  EXPECT_EQ(badLog.rfind("InfoLog:\n", 0), 0u) << badLog;
  EXPECT_NE(badLog.find("undefined_thing"), std::string::npos);
  EXPECT_EQ(badLog.substr(badLog.size() - 2), "\n\n");
  EXPECT_EQ(goodLog, "");
  glp::glDeleteShader(bad);
  glp::glDeleteShader(good);
}

TEST_F(ShaderProgram, ValuesSetWhileAnotherProgramIsCurrentReachTheProgramLater) {
  // With no program current, the setters must hold their values and hand them over when
  // UseShaderProgram makes the program current.
  glp::glUseProgram(0);
  SetUniform1f("alpha", 0.7f);
  SetUniform1i("cut_plane_num", 40); // beyond the arrays: held at their size
  const Vector3f planes[2] = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
  SetUniform3fv("cut_plane_pt", 2, planes);
  UseShaderProgram();
  GLfloat alpha = 0, pt[3] = {};
  glp::glGetUniformfv(g_shaderProgram, glp::glGetUniformLocation(g_shaderProgram, "alpha"), &alpha);
  // The location of element 1 reads the second vector, so pt[2] is its z, 6.
  glp::glGetUniformfv(g_shaderProgram, glp::glGetUniformLocation(g_shaderProgram, "cut_plane_pt[1]"), pt);
  EXPECT_FLOAT_EQ(alpha, 0.7f);
  EXPECT_EQ(UniformInt("cut_plane_num"), MAX_CUT_PLANE_NUM);
  // The clamped count shows both in the program and in the value the setters hold.
  EXPECT_EQ(GetUniform1i("cut_plane_num"), MAX_CUT_PLANE_NUM);
  EXPECT_FLOAT_EQ(pt[2], 6.0f);
}

// An OpenGL without glValidateProgram.
void (*LookupWithoutValidate(const char* name))() {
  // Every other name still resolves through EGL.
  if (std::string(name) == "glValidateProgram") return nullptr;
  return eglGetProcAddress(name);
}

TEST_F(ShaderProgram, AMissingEntryPointIsReportedAndEndsTheSetUp) {
  SetGLProcLookup(&LookupWithoutValidate);
  // The entry point is cleared so the later check proves loading went on past the missing name and
  // filled it again.
  glp::glUseProgram = nullptr;
  testing::internal::CaptureStderr();
  const int missing = LoadGLEntryPoints();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not obtain all of entry points.\n");
  EXPECT_NE(missing, 0);
  EXPECT_NE(glp::glUseProgram, nullptr); // the lookups go on after a miss
  // The threadsafe style reruns the test binary in a child process, which InitShaderProgram ends
  // with EXIT_FAILURE after printing its message.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InitShaderProgram(), testing::ExitedWithCode(EXIT_FAILURE), "Cannot initialize GLSL.");
  // The default lookup is restored and loading must succeed again, so later tests start with every
  // entry point.
  SetGLProcLookup(nullptr);
  EXPECT_EQ(LoadGLEntryPoints(), 0);
}

} // namespace
