// GLHarness: off-screen OpenGL for tests and benchmarks. Each
// OffscreenContext is an EGL context of Mesa's surfaceless platform (desktop
// OpenGL, compatibility profile) that draws into its own framebuffer object
// (RGBA8 colour + 24-bit depth) of a fixed size; a context may share the
// objects of another one, as the main and fibula views do.
//
// A context that cannot be made is reported through the error text; callers
// fail their test with it (never skip).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OffscreenContext {
public:
  // A context of width x height pixels; share is the context whose objects
  // (textures, programs, display lists) this one shares, or nullptr. Returns
  // nullptr with *error set when EGL or the framebuffer cannot be made.
  static std::unique_ptr<OffscreenContext> Create(int width, int height, const OffscreenContext* share,
                                                  std::string* error);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  // Makes the context current on this thread with its framebuffer bound
  // for drawing and reading; false when EGL refuses.
  bool MakeCurrent();

  int Width() const { return m_width; }
  int Height() const { return m_height; }

  // The colour buffer as RGBA bytes, rows from the bottom up (OpenGL window
  // order). The context must be current.
  std::vector<uint8_t> ReadRGBA() const;

  // Renderer string of the context (for benchmark reports).
  static std::string Renderer();

private:
  OffscreenContext() = default;

  void* m_context = nullptr; // EGLContext
  unsigned int m_fbo = 0;
  unsigned int m_colour = 0;
  unsigned int m_depth = 0;
  int m_width = 0;
  int m_height = 0;
};

// The pixel (x, y) (origin bottom left) of an RGBA read-back.
struct Rgba {
  int r, g, b, a;
};
inline Rgba PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}
