/*
 * Creates off-screen desktop OpenGL compatibility-profile contexts on Mesa's surfaceless EGL
 * platform, each drawing into its own framebuffer with an RGBA8 colour and a 24-bit depth
 * renderbuffer. Every context uses the one display and config that TheDisplay sets up on first
 * use. Create can share objects with an earlier context, so textures and programs uploaded in one
 * serve the other. A caller makes a context current with MakeCurrent, which also rebinds its
 * framebuffer, before drawing and reading pixels back with ReadRGBA.
 */
#include "support/GLHarness.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

namespace {

// The one surfaceless display of the process, initialised on first use.
// It is never terminated: contexts may outlive any owner we could pick.
struct Display {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  std::string error;
};

Display& TheDisplay() {
  // The lambda runs once. On any failure the display stays EGL_NO_DISPLAY and error keeps the
  // reason, which each later Create reports.
  static Display d = [] {
    Display r;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      r.error = "EGL has no eglGetPlatformDisplayEXT";
      return r;
    }
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) {
      r.error = "no EGL display on Mesa's surfaceless platform";
      return r;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) {
      r.error = "eglInitialize failed on the surfaceless display";
      return r;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
      r.error = "EGL cannot bind the desktop OpenGL API";
      return r;
    }
    const EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    // If no pbuffer config exists, EGL_KHR_no_config_context still allows contexts with
    // EGL_NO_CONFIG_KHR, since drawing goes only to framebuffer objects.
    if (!eglChooseConfig(dpy, attribs, &config, 1, &n) || n < 1) {
      const char* ext = eglQueryString(dpy, EGL_EXTENSIONS);
      if (!ext || !std::strstr(ext, "EGL_KHR_no_config_context")) {
        r.error = "no EGL config for desktop OpenGL";
        return r;
      }
      config = EGL_NO_CONFIG_KHR;
    }
    r.display = dpy;
    r.config = config;
    return r;
  }();
  return d;
}

} // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::Create(int width, int height, const OffscreenContext* share,
                                                           std::string* error) {
  Display& d = TheDisplay();
  if (d.display == EGL_NO_DISPLAY) {
    *error = d.error;
    return nullptr;
  }
  // The bound API is per thread in EGL, so it is bound again for callers on other threads.
  eglBindAPI(EGL_OPENGL_API);
  const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext shareContext = share ? static_cast<EGLContext>(share->m_context) : EGL_NO_CONTEXT;
  EGLContext ctx = eglCreateContext(d.display, d.config, shareContext, attribs);
  if (ctx == EGL_NO_CONTEXT) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    *error = std::string("eglCreateContext failed for a compatibility-profile context (error ") + code + ")";
    return nullptr;
  }
  std::unique_ptr<OffscreenContext> c(new OffscreenContext());
  c->m_context = ctx;
  c->m_width = width;
  c->m_height = height;
  // The framebuffer objects below belong to this context, so it must be current first. On this or
  // a later failure, the returned null drops c, and its destructor destroys the context.
  if (!eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    *error = "eglMakeCurrent without a surface failed";
    return nullptr;
  }
  glGenFramebuffers(1, &c->m_fbo);
  glGenRenderbuffers(1, &c->m_colour);
  glGenRenderbuffers(1, &c->m_depth);
  glBindFramebuffer(GL_FRAMEBUFFER, c->m_fbo);
  glBindRenderbuffer(GL_RENDERBUFFER, c->m_colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c->m_colour);
  glBindRenderbuffer(GL_RENDERBUFFER, c->m_depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c->m_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    *error = "the off-screen framebuffer is incomplete";
    return nullptr;
  }
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glViewport(0, 0, width, height);
  return c;
}

OffscreenContext::~OffscreenContext() {
  Display& d = TheDisplay();
  if (!m_context) return;
  // Deleting GL names needs their context current. If that fails, only the context is destroyed.
  if (eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_context))) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    if (m_colour) glDeleteRenderbuffers(1, &m_colour);
    if (m_depth) glDeleteRenderbuffers(1, &m_depth);
  }
  // Releasing the context first lets eglDestroyContext free it at once rather than when it stops
  // being current.
  eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(d.display, static_cast<EGLContext>(m_context));
}

bool OffscreenContext::MakeCurrent() {
  Display& d = TheDisplay();
  if (!eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_context))) return false;
  // The framebuffer binding is per context, and other code may have bound framebuffer 0, so this
  // one is bound again.
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  return true;
}

std::vector<uint8_t> OffscreenContext::ReadRGBA() const {
  std::vector<uint8_t> out(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4);
  // Waits for all queued drawing to finish before reading.
  glFinish();
  // Rows are read tightly packed, width times 4 bytes each, which matches the vector's size. The
  // first row is the bottom one.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

std::string OffscreenContext::Renderer() {
  const GLubyte* s = glGetString(GL_RENDERER);
  const GLubyte* v = glGetString(GL_VERSION);
  // A missing string, as with no current context, shows as "?".
  return std::string(s ? reinterpret_cast<const char*>(s) : "?") + " / " + (v ? reinterpret_cast<const char*>(v) : "?");
}
