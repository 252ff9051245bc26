// GLTextRenderer: one-line texts in the main view at window pixel positions
// (the shape-error table rows and the length labels), each over a grey
// shadow, drawn with bitmap-font display lists (one per byte value 0..255)
// made from the bold serif face that fontconfig offers for "Times New
// Roman". It reports the rectangle each text covers and keeps the union of
// those rectangles, the grab area of the movable text box.
//
// Owned by the document; the main view initialises it with its window. The
// display lists belong to the context current when the first text is drawn
// (shared by both views) and live as long as that context.
#pragma once

#include <memory>
#include <string>

#include "core/Vector3f.h"

// Window pixels counted from the top left of the client area.
struct TextRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct TextPoint {
  int x = 0;
  int y = 0;
};

class GLTextRenderer {
public:
  // What the renderer needs of the main view's window.
  class Window {
  public:
    virtual ~Window() = default;
    // Size of the client area in pixels.
    virtual void GetClientSize(int& width, int& height) const = 0;
  };

  // Font metrics and glyph advances, made with the display lists.
  struct Font;

  GLTextRenderer();
  ~GLTextRenderer();
  GLTextRenderer(const GLTextRenderer&) = delete;
  GLTextRenderer& operator=(const GLTextRenderer&) = delete;

  // Stores the window (not owned); returns true.
  bool Init(const Window* window);

  // Draws text with its top-left corner at window pixel (x, y) in the RGB
  // colour given (alpha 1), after a grey shadow one pixel right and down,
  // both unlit whatever the lighting (the enables are left as they were);
  // writes the covered rectangle to out and grows m_textRect. Draws with
  // the program off and hands it back with `flag` = FLAG_VOLUME_SLICES.
  // Needs the main view's context current. Returns true.
  bool DrawString(std::string text, int x, int y, const Vector3f& colour, TextRect& out);

  // Makes the font and its 256 display lists in the current context.
  // Returns the first list, or 0 when the lists could not be made.
  int BuildBitmapFont();

  int m_bitmapListBase = 0;     // first of the 256 glyph lists; 0 when none
  std::unique_ptr<Font> m_font; // null until the lists have been built
  const Window* m_pWnd = nullptr;
  TextPoint m_boxOrigin;     // origin of the shape-error text box
  TextRect m_textRect;       // union of the rectangles of all texts drawn
  bool m_bMovingBox = false; // a left drag moves the box
  bool m_bHoverBox = false;  // the mouse is near the box
};
