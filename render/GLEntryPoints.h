// GLEntryPoints: the OpenGL functions beyond 1.1 that the renderer calls,
// looked up by name at run time once a context is current (process-wide
// pointers in namespace glp, named as the OpenGL functions they hold).
// Internal to render/: includes the OpenGL headers.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// The OpenGL 2.0 set that LoadGLEntryPoints fetches and tests (93 entries).
#define TRELVAN_GL2_ENTRY_POINTS(X)                                                                                    \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                             \
  X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                                                 \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)                                                           \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                                           \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                                           \
  X(PFNGLCREATESHADERPROC, glCreateShader)                                                                             \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                                           \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                             \
  X(PFNGLDETACHSHADERPROC, glDetachShader)                                                                             \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                                                     \
  X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                                                               \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                                       \
  X(PFNGLGETACTIVEATTRIBPROC, glGetActiveAttrib)                                                                       \
  X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform)                                                                     \
  X(PFNGLGETATTACHEDSHADERSPROC, glGetAttachedShaders)                                                                 \
  X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                                                                   \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                                   \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                             \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                                     \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                               \
  X(PFNGLGETSHADERSOURCEPROC, glGetShaderSource)                                                                       \
  X(PFNGLGETUNIFORMFVPROC, glGetUniformfv)                                                                             \
  X(PFNGLGETUNIFORMIVPROC, glGetUniformiv)                                                                             \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                                 \
  X(PFNGLGETVERTEXATTRIBDVPROC, glGetVertexAttribdv)                                                                   \
  X(PFNGLGETVERTEXATTRIBFVPROC, glGetVertexAttribfv)                                                                   \
  X(PFNGLGETVERTEXATTRIBIVPROC, glGetVertexAttribiv)                                                                   \
  X(PFNGLGETVERTEXATTRIBPOINTERVPROC, glGetVertexAttribPointerv)                                                       \
  X(PFNGLISPROGRAMPROC, glIsProgram)                                                                                   \
  X(PFNGLISSHADERPROC, glIsShader)                                                                                     \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                               \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                             \
  X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate)                                                               \
  X(PFNGLSTENCILMASKSEPARATEPROC, glStencilMaskSeparate)                                                               \
  X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate)                                                                   \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                                 \
  X(PFNGLVALIDATEPROGRAMPROC, glValidateProgram)                                                                       \
  X(PFNGLUNIFORMMATRIX2FVPROC, glUniformMatrix2fv)                                                                     \
  X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                                                                     \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                                     \
  X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                                   \
  X(PFNGLUNIFORM1FVPROC, glUniform1fv)                                                                                 \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                                   \
  X(PFNGLUNIFORM1IVPROC, glUniform1iv)                                                                                 \
  X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                                   \
  X(PFNGLUNIFORM2FVPROC, glUniform2fv)                                                                                 \
  X(PFNGLUNIFORM2IPROC, glUniform2i)                                                                                   \
  X(PFNGLUNIFORM2IVPROC, glUniform2iv)                                                                                 \
  X(PFNGLUNIFORM3FPROC, glUniform3f)                                                                                   \
  X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                                                                 \
  X(PFNGLUNIFORM3IPROC, glUniform3i)                                                                                   \
  X(PFNGLUNIFORM3IVPROC, glUniform3iv)                                                                                 \
  X(PFNGLUNIFORM4FPROC, glUniform4f)                                                                                   \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                                                 \
  X(PFNGLUNIFORM4IPROC, glUniform4i)                                                                                   \
  X(PFNGLUNIFORM4IVPROC, glUniform4iv)                                                                                 \
  X(PFNGLVERTEXATTRIB1DPROC, glVertexAttrib1d)                                                                         \
  X(PFNGLVERTEXATTRIB1DVPROC, glVertexAttrib1dv)                                                                       \
  X(PFNGLVERTEXATTRIB1FPROC, glVertexAttrib1f)                                                                         \
  X(PFNGLVERTEXATTRIB1FVPROC, glVertexAttrib1fv)                                                                       \
  X(PFNGLVERTEXATTRIB1SPROC, glVertexAttrib1s)                                                                         \
  X(PFNGLVERTEXATTRIB1SVPROC, glVertexAttrib1sv)                                                                       \
  X(PFNGLVERTEXATTRIB2DPROC, glVertexAttrib2d)                                                                         \
  X(PFNGLVERTEXATTRIB2DVPROC, glVertexAttrib2dv)                                                                       \
  X(PFNGLVERTEXATTRIB2FPROC, glVertexAttrib2f)                                                                         \
  X(PFNGLVERTEXATTRIB2FVPROC, glVertexAttrib2fv)                                                                       \
  X(PFNGLVERTEXATTRIB2SPROC, glVertexAttrib2s)                                                                         \
  X(PFNGLVERTEXATTRIB2SVPROC, glVertexAttrib2sv)                                                                       \
  X(PFNGLVERTEXATTRIB3DPROC, glVertexAttrib3d)                                                                         \
  X(PFNGLVERTEXATTRIB3DVPROC, glVertexAttrib3dv)                                                                       \
  X(PFNGLVERTEXATTRIB3FPROC, glVertexAttrib3f)                                                                         \
  X(PFNGLVERTEXATTRIB3FVPROC, glVertexAttrib3fv)                                                                       \
  X(PFNGLVERTEXATTRIB3SPROC, glVertexAttrib3s)                                                                         \
  X(PFNGLVERTEXATTRIB3SVPROC, glVertexAttrib3sv)                                                                       \
  X(PFNGLVERTEXATTRIB4BVPROC, glVertexAttrib4bv)                                                                       \
  X(PFNGLVERTEXATTRIB4DPROC, glVertexAttrib4d)                                                                         \
  X(PFNGLVERTEXATTRIB4DVPROC, glVertexAttrib4dv)                                                                       \
  X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                                                                         \
  X(PFNGLVERTEXATTRIB4FVPROC, glVertexAttrib4fv)                                                                       \
  X(PFNGLVERTEXATTRIB4IVPROC, glVertexAttrib4iv)                                                                       \
  X(PFNGLVERTEXATTRIB4NBVPROC, glVertexAttrib4Nbv)                                                                     \
  X(PFNGLVERTEXATTRIB4NIVPROC, glVertexAttrib4Niv)                                                                     \
  X(PFNGLVERTEXATTRIB4NSVPROC, glVertexAttrib4Nsv)                                                                     \
  X(PFNGLVERTEXATTRIB4NUBPROC, glVertexAttrib4Nub)                                                                     \
  X(PFNGLVERTEXATTRIB4NUBVPROC, glVertexAttrib4Nubv)                                                                   \
  X(PFNGLVERTEXATTRIB4NUIVPROC, glVertexAttrib4Nuiv)                                                                   \
  X(PFNGLVERTEXATTRIB4NUSVPROC, glVertexAttrib4Nusv)                                                                   \
  X(PFNGLVERTEXATTRIB4SPROC, glVertexAttrib4s)                                                                         \
  X(PFNGLVERTEXATTRIB4SVPROC, glVertexAttrib4sv)                                                                       \
  X(PFNGLVERTEXATTRIB4UBVPROC, glVertexAttrib4ubv)                                                                     \
  X(PFNGLVERTEXATTRIB4UIVPROC, glVertexAttrib4uiv)                                                                     \
  X(PFNGLVERTEXATTRIB4USVPROC, glVertexAttrib4usv)                                                                     \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)

namespace glp {
// Each X(type, name) line of the list is expanded three times: here as an extern declaration, in
// GLEntryPoints.cpp as a definition set to null, and in LoadGLEntryPoints as a lookup by name.
// Adding or removing one line therefore changes all three together. The type must be the
// PFN...PROC typedef from glext.h that matches the name, because the loader casts the looked-up
// address to that type and callers call through it with that signature.
#define TRELVAN_DECLARE_ENTRY(type, name) extern type name;
TRELVAN_GL2_ENTRY_POINTS(TRELVAN_DECLARE_ENTRY)
#undef TRELVAN_DECLARE_ENTRY
// Used by the texture code; their absence is not tested.
extern PFNGLACTIVETEXTUREPROC glActiveTexture;
// These two are outside the list, so LoadGLEntryPoints neither fetches nor counts them. Only
// LoadTextureEntryPoints sets them, and they keep whatever the lookup returned for their names,
// null included.
extern PFNGLTEXIMAGE3DEXTPROC glTexImage3DEXT;
} // namespace glp

// How a name becomes a function address. The default asks EGL, whose answer
// (through the vendor-neutral dispatch) serves any current context, EGL or
// GLX; the application may install the lookup of its own window system.
using GLProcLookup = void (*(*)(const char* name))();
// GLProcLookup points to a function that takes a C string and returns a pointer to a function of
// no arguments returning void. eglGetProcAddress and glXGetProcAddressARB both return that kind of
// pointer. SetGLProcLookup replaces the single process-wide lookup used by every later
// GetGLProcAddress call, including the calls inside both Load functions. Pointers already loaded
// keep the addresses they were given until they are loaded again, so the lookup has to be
// installed before loading. Passing nullptr restores the EGL default.
void SetGLProcLookup(GLProcLookup lookup);
// Installs GLX's lookup, for windows whose contexts GLX makes.
void UseGLXProcLookup();
// Forwards the name to the installed lookup and returns its answer unchanged. The caller casts the
// result to the matching PFN type, and LoadGLEntryPoints counts a null answer as a miss.
void (*GetGLProcAddress(const char* name))();

// Looks up glActiveTexture and glTexImage3DEXT (not tested).
void LoadTextureEntryPoints();

// Looks up the 93 OpenGL 2.0 entry points, all of them even after a miss.
// Returns 0 when all were found; otherwise writes "Could not obtain all of
// entry points.\n" to the standard error stream and returns non-zero.
int LoadGLEntryPoints();
