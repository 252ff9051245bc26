/*
 * Compiles the embedded vertex and fragment shaders and links them into a program, printing each
 * info log to stderr. InitShaderProgram checks the 3-D texture extension and loads the entry
 * points before building. It stores the result in g_shaderProgram, makes it current and binds its
 * samplers, and any failure there is fatal. BuildProgramVariant builds with extra fragment-shader
 * defines and returns 0 on failure, without touching the global or the current program.
 */
#include "render/ShaderProgram.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "render/GLEntryPoints.h"
#include "render/GLFatal.h"
#include "render/ShaderSources.h"
#include "render/ShaderUniforms.h"

unsigned int g_shaderProgram = 0;

namespace {

void PrintLogOf(unsigned int object, bool isProgram) {
  GLint length = 0;
  if (isProgram)
    glp::glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glp::glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating null, so 0 or 1 means there is no text to print.
  if (length < 2) return;
  std::vector<char> log;
  try {
    log.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    std::fputs("Could not allocate InfoLog buffer.\n", stderr);
    return;
  }
  GLsizei written = 0;
  if (isProgram)
    glp::glGetProgramInfoLog(object, length, &written, log.data());
  else
    glp::glGetShaderInfoLog(object, length, &written, log.data());
  // Terminates the buffer at its last byte even if the driver wrote fewer characters.
  log[static_cast<size_t>(length) - 1] = '\0';
  std::fprintf(stderr, "InfoLog:\n%s\n\n", log.data());
}

// Compiles one shader from the given source strings; false when its status
// says so. The log is printed before the status is judged.
bool Compile(GLuint shader, const std::vector<std::string>& parts) {
  // The parts are handed over with explicit lengths and compiled as one text in order, so a
  // defines string precedes the shader source.
  std::vector<const GLchar*> texts;
  std::vector<GLint> lengths;
  for (const std::string& p : parts) {
    texts.push_back(p.c_str());
    lengths.push_back(static_cast<GLint>(p.size()));
  }
  glp::glShaderSource(shader, static_cast<GLsizei>(texts.size()), texts.data(), lengths.data());
  glp::glCompileShader(shader);
  GLint ok = GL_FALSE;
  glp::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  PrintLogOf(shader, false);
  return ok == GL_TRUE;
}

enum class BuildResult { kOk, kFragmentFailed, kVertexFailed, kLinkFailed };

BuildResult Build(const std::string& defines, GLuint* programOut) {
  GLuint vertex = glp::glCreateShader(GL_VERTEX_SHADER);
  GLuint fragment = glp::glCreateShader(GL_FRAGMENT_SHADER);
  const std::string fragmentSource = LoadShaderResource(IDR_PHONG_FRAG);
  const std::string vertexSource = LoadShaderResource(IDR_PHONG_VERT);
  std::vector<std::string> fragmentParts;
  if (!defines.empty()) fragmentParts.push_back(defines);
  fragmentParts.push_back(fragmentSource);
  // The fragment shader is compiled first, so when both shaders are broken its failure is the one
  // reported.
  if (!Compile(fragment, fragmentParts)) {
    glp::glDeleteShader(vertex);
    glp::glDeleteShader(fragment);
    return BuildResult::kFragmentFailed;
  }
  if (!Compile(vertex, {vertexSource})) {
    glp::glDeleteShader(vertex);
    glp::glDeleteShader(fragment);
    return BuildResult::kVertexFailed;
  }
  GLuint program = glp::glCreateProgram();
  *programOut = program;
  glp::glAttachShader(program, vertex);
  glp::glAttachShader(program, fragment);
  // Deleting attached shaders only marks them; they are freed along with the program.
  glp::glDeleteShader(vertex);
  glp::glDeleteShader(fragment);
  glp::glLinkProgram(program);
  GLint linked = GL_FALSE;
  glp::glGetProgramiv(program, GL_LINK_STATUS, &linked);
  PrintLogOf(program, true);
  return linked == GL_TRUE ? BuildResult::kOk : BuildResult::kLinkFailed;
}

} // namespace

void PrintShaderInfoLog(unsigned int shader) { PrintLogOf(shader, false); }

void PrintProgramInfoLog() { PrintLogOf(g_shaderProgram, true); }

bool InitShaderProgram() {
  // Without a current context the string may be null, which is treated the same as a missing
  // extension.
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!extensions || !std::strstr(extensions, "GL_EXT_texture3D"))
    FatalGLError("Your graphic card does not support 3D texture.");
  LoadTextureEntryPoints();
  if (LoadGLEntryPoints() != 0) FatalGLError("Cannot initialize GLSL.");

  GLuint program = 0;
  // FatalGLError ends the process, so the cases without a break never continue past it.
  switch (Build(std::string(), &program)) {
  case BuildResult::kFragmentFailed:
    FatalGLError("GLSL compile error");
  case BuildResult::kVertexFailed:
    FatalGLError("Compile error in vertex shader.");
  case BuildResult::kLinkFailed:
    // Stored before the fatal call so that g_shaderProgram names the program whose link failed.
    g_shaderProgram = program;
    FatalGLError("Link error in program shader.");
  case BuildResult::kOk:
    break;
  }
  g_shaderProgram = program;
  glp::glUseProgram(program);
  // Every sampler gets its own unit at once: while two samplers of different
  // types share unit 0 (the default), the driver refuses every draw.
  AdoptShaderProgram(program);
  return true;
}

unsigned int BuildProgramVariant(const std::string& defines) {
  GLuint program = 0;
  if (Build(defines, &program) != BuildResult::kOk) {
    // Only a link failure creates a program. A compile failure leaves it 0 and there is nothing to
    // delete.
    if (program) glp::glDeleteProgram(program);
    return 0;
  }
  return program;
}
