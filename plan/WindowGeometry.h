// Window-space records shared by the document, the planning objects and the
// views: integer window points and rectangles (pixels, y counted downwards
// from the top of the client area unless a field says otherwise) and the
// float mouse position the views pick with.
#pragma once

#include <cstdint>

struct WindowPoint {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPoint&) const = default;
};

struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct MousePosition {
  float x = 0.0f;
  float y = 0.0f;
};

// Where a view took its last pick, and on which picture: the mouse position
// it picked at and the document's view-change count read before that
// picture was drawn. The pick is still the one under the pointer while
// both are unchanged.
struct PickStamp {
  bool taken = false;
  MousePosition position;
  uint64_t changeCount = 0;
  bool IsAt(const MousePosition& p, uint64_t count) const {
    return taken && position.x == p.x && position.y == p.y && changeCount == count;
  }
};
