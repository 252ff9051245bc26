// ShaderSources: the texts of the vertex and fragment shaders, compiled into
// the program from render/shaders/phong.vert and phong.frag at build time,
// and the resource ids under which the program set-up asks for them.
#pragma once

#include <string>

constexpr int IDR_PHONG_FRAG = 134;
constexpr int IDR_PHONG_VERT = 135;

extern const char* const kPhongFragmentSource;
extern const char* const kPhongVertexSource;

// The text of the shader resource id; an unknown id gives an empty text,
// which then fails to compile like any broken shader.
std::string LoadShaderResource(int id);
