#include "render/GLTextRenderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "render/GLEntryPoints.h"
#include "render/ShaderContract.h"
#include "render/ShaderUniforms.h"

namespace {

// The font of the texts: "Times New Roman", bold, 18 pixels from the top of
// the ascent to the bottom of the descent.
constexpr const char* kFaceName = "Times New Roman";
constexpr int kCellHeight = 18;
constexpr int kGlyphCount = 256;

struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

struct FtLibraryDeleter {
  void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FtFaceDeleter {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};

// The file and face index that fontconfig picks for the font.
bool FindFontFile(std::string* file, int* index) {
  if (!FcInit()) return false;
  FcPatternPtr pattern(FcPatternCreate());
  if (!pattern) return false;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kFaceName));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_BOLD);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return false;
  FcChar8* path = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch || !path) return false;
  int i = 0;
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &i);
  *file = reinterpret_cast<const char*>(path);
  *index = i;
  return true;
}

// One glyph as a bitmap of rows from the bottom up, each row packed into
// whole bytes, most significant bit first (glBitmap's default layout).
struct GlyphBitmap {
  int width = 0;
  int rows = 0;
  float xorig = 0.0f;
  float yorig = 0.0f;
  float advance = 0.0f;
  std::vector<unsigned char> bits;
};

// Lighting off for the lifetime of the scope; on leaving it, the enables
// are as they were (the light itself, which the text pass moves, is not
// saved).
class UnlitScope {
public:
  UnlitScope() {
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
  }
  ~UnlitScope() { glPopAttrib(); }
  UnlitScope(const UnlitScope&) = delete;
  UnlitScope& operator=(const UnlitScope&) = delete;
};

} // namespace

struct GLTextRenderer::Font {
  std::unique_ptr<FT_LibraryRec_, FtLibraryDeleter> library;
  std::unique_ptr<FT_FaceRec_, FtFaceDeleter> face;
  int ascent = 0;  // pixels above the baseline
  int descent = 0; // pixels below it
  int advance[kGlyphCount] = {};

  // Opens the face at the cell height; false when none can be had.
  bool Open() {
    std::string file;
    int index = 0;
    if (!FindFontFile(&file, &index)) return false;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    library.reset(lib);
    FT_Face f = nullptr;
    if (FT_New_Face(lib, file.c_str(), index, &f) != 0) return false;
    face.reset(f);
    FT_Size_RequestRec request = {};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = kCellHeight * 64;
    if (FT_Request_Size(f, &request) != 0) return false;
    const double cell = static_cast<double>(f->ascender) - static_cast<double>(f->descender);
    ascent = cell > 0 ? static_cast<int>(std::lround(kCellHeight * f->ascender / cell)) : kCellHeight;
    descent = kCellHeight - ascent;
    return true;
  }

  // Byte values are Latin-1 characters.
  bool Render(int code, GlyphBitmap* g) {
    FT_Face f = face.get();
    if (FT_Load_Char(f, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
    const FT_GlyphSlot slot = f->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g->width = static_cast<int>(bm.width);
    g->rows = static_cast<int>(bm.rows);
    g->xorig = static_cast<float>(-slot->bitmap_left);
    g->yorig = static_cast<float>(g->rows - slot->bitmap_top);
    g->advance = static_cast<float>((slot->advance.x + 32) >> 6);
    const int rowBytes = (g->width + 7) / 8;
    g->bits.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(g->rows), 0);
    for (int r = 0; r < g->rows; ++r) {
      const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      unsigned char* dst = g->bits.data() + static_cast<size_t>(g->rows - 1 - r) * static_cast<size_t>(rowBytes);
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        for (int b = 0; b < rowBytes; ++b) dst[b] = src[b];
      } else {
        // A face that cannot render bitmaps of one bit: threshold the grey.
        for (int x = 0; x < g->width; ++x)
          if (src[x] >= 128) dst[x / 8] = static_cast<unsigned char>(dst[x / 8] | (0x80 >> (x % 8)));
      }
    }
    return true;
  }
};

GLTextRenderer::GLTextRenderer() = default;
GLTextRenderer::~GLTextRenderer() = default;

bool GLTextRenderer::Init(const Window* window) {
  m_pWnd = window;
  return true;
}

int GLTextRenderer::BuildBitmapFont() {
  // The font object exists from now on, so a failed build is not repeated.
  m_font = std::make_unique<Font>();
  const GLuint base = glGenLists(kGlyphCount);
  if (base == 0) return 0;
  bool ok = m_font->Open();
  if (ok) {
    GLint savedAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GlyphBitmap g;
    for (int c = 0; c < kGlyphCount && ok; ++c) {
      ok = m_font->Render(c, &g);
      if (!ok) break;
      m_font->advance[c] = static_cast<int>(g.advance);
      glNewList(base + static_cast<GLuint>(c), GL_COMPILE);
      glBitmap(g.width, g.rows, g.xorig, g.yorig, g.advance, 0.0f, g.bits.empty() ? nullptr : g.bits.data());
      glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
  }
  if (!ok) {
    glDeleteLists(base, kGlyphCount);
    return 0;
  }
  return static_cast<int>(base);
}

bool GLTextRenderer::DrawString(std::string text, int x, int y, const Vector3f& colour, TextRect& out) {
  glFlush();
  glp::glUseProgram(0);

  int w = 0;
  int h = 0;
  if (m_pWnd) m_pWnd->GetClientSize(w, h);

  // One unit per pixel with the world origin at the window centre.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glViewport(0, 0, w, h);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glOrtho(-w / 2, w / 2, -h / 2, h / 2, -1024.0, 1024.0);
  gluLookAt(0.0, -10.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);

  const GLfloat lightPosition[4] = {0.0f, -256.0f, 0.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glNormal3f(0.0f, -1.0f, 0.0f);

  if (!m_font) m_bitmapListBase = BuildBitmapFont();

  int cx = 0;
  int cy = 0;
  if (m_font && m_font->face) {
    for (unsigned char c : text) cx += m_font->advance[c];
    cy = m_font->ascent + m_font->descent;
  }
  out = {x, y, x + cx, y + cy};

  if (m_textRect.right == m_textRect.left) m_textRect = out;
  if (out.left < m_textRect.left) m_textRect.left = out.left;
  if (out.top < m_textRect.top) m_textRect.top = out.top;
  if (out.right > m_textRect.right) m_textRect.right = out.right;
  if (out.bottom > m_textRect.bottom) m_textRect.bottom = out.bottom;

  // The raster colour must be the one given: lit, as the views leave the
  // state, every non-zero channel of it saturates and the grey shadow turns
  // white.
  const UnlitScope unlit;
  const GLsizei length = static_cast<GLsizei>(text.size());
  auto drawAt = [&](float dx, float dy) {
    glRasterPos3f(0.0f, 0.0f, 0.0f);
    glBitmap(0, 0, 0.0f, 0.0f, dx, dy, nullptr);
    if (m_bitmapListBase != 0 && length > 0) {
      glListBase(static_cast<GLuint>(m_bitmapListBase));
      glCallLists(length, GL_UNSIGNED_BYTE, text.data());
    }
  };
  glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
  drawAt(static_cast<float>(x - w / 2 + 1), static_cast<float>(h / 2 - cy - y - 1));
  glColor4f(colour.x, colour.y, colour.z, 1.0f);
  drawAt(static_cast<float>(x - w / 2), static_cast<float>(h / 2 - cy - y));

  glFlush();
  UseShaderProgram();
  SetUniform1i("flag", FLAG_VOLUME_SLICES);
  return true;
}
