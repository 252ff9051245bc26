// ShaderProgram: set-up of the one GLSL program that both 3-D views and the
// text renderer draw with (vertex shader phong.vert, fragment shader
// phong.frag, embedded in the program). The program is made in the current
// context; contexts that share objects with it use it too. Programs are
// never deleted: they live until the process ends.
//
// Uniforms are set through ShaderUniforms.h, never with glUniform directly,
// because the slice rows draw with volume-only variants of this program that
// must receive the same values.
#pragma once

#include <string>

// Name of the last program made by InitShaderProgram (0 before).
extern unsigned int g_shaderProgram;

// Builds, links and makes current the program in the current context, with
// every sampler uniform set to its texture unit. Every failure shows its
// message and ends the process (GLFatal.h): a missing 3-D texture extension
// ("Your graphic card does not support 3D texture."), missing OpenGL 2.0
// entry points ("Cannot initialize GLSL."), a fragment shader that does not
// compile ("GLSL compile error"), a vertex shader that does not compile
// ("Compile error in vertex shader.") or a link failure ("Link error in
// program shader."). Returns true.
bool InitShaderProgram();

// Writes the info log of the shader, or of g_shaderProgram, to the standard
// error stream as "InfoLog:\n%s\n\n" when it holds more than an empty string
// (a log length of 2 or more).
void PrintShaderInfoLog(unsigned int shader);
void PrintProgramInfoLog();

// Builds a program from the embedded sources with `defines` (preprocessor
// lines) placed before the fragment source. Returns 0, after printing the
// logs, when a shader does not compile or the program does not link. Used
// for the volume-only variants of the program.
unsigned int BuildProgramVariant(const std::string& defines);
