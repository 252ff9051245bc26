/*
 * Defines the process-wide entry-point pointers, all null until loaded, and looks them up by name
 * through a replaceable lookup that starts as EGL's. LoadGLEntryPoints fills and counts the listed
 * set, and LoadTextureEntryPoints fills two more without checking them.
 */
#include "render/GLEntryPoints.h"

#include <EGL/egl.h>
#include <GL/glx.h>

#include <cstdio>

namespace glp {
#define TRELVAN_DEFINE_ENTRY(type, name) type name = nullptr;
TRELVAN_GL2_ENTRY_POINTS(TRELVAN_DEFINE_ENTRY)
#undef TRELVAN_DEFINE_ENTRY
PFNGLACTIVETEXTUREPROC glActiveTexture = nullptr;
PFNGLTEXIMAGE3DEXTPROC glTexImage3DEXT = nullptr;
} // namespace glp

namespace {

void (*EglLookup(const char* name))() { return eglGetProcAddress(name); }

GLProcLookup g_lookup = &EglLookup;

} // namespace

// A null lookup puts EGL's back, so g_lookup is never null and GetGLProcAddress calls it without a
// check.
void SetGLProcLookup(GLProcLookup lookup) { g_lookup = lookup ? lookup : &EglLookup; }

void UseGLXProcLookup() {
  // The captureless lambda converts to GLProcLookup, and the cast adapts the char name to GLX's
  // GLubyte parameter.
  SetGLProcLookup([](const char* name) { return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)); });
}

void (*GetGLProcAddress(const char* name))() { return g_lookup(name); }

void LoadTextureEntryPoints() {
  glp::glActiveTexture = reinterpret_cast<PFNGLACTIVETEXTUREPROC>(GetGLProcAddress("glActiveTexture"));
  glp::glTexImage3DEXT = reinterpret_cast<PFNGLTEXIMAGE3DEXTPROC>(GetGLProcAddress("glTexImage3DEXT"));
}

int LoadGLEntryPoints() {
  int missing = 0;
// #name turns each entry into its own lookup string; a miss only adds to the count, so every later
// entry is still looked up.
#define TRELVAN_LOAD_ENTRY(type, name)                                                                                 \
  glp::name = reinterpret_cast<type>(GetGLProcAddress(#name));                                                         \
  if (!glp::name) ++missing;
  TRELVAN_GL2_ENTRY_POINTS(TRELVAN_LOAD_ENTRY)
#undef TRELVAN_LOAD_ENTRY
  if (missing) std::fputs("Could not obtain all of entry points.\n", stderr);
  return missing;
}
