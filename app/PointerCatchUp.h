// PointerCatchUp: when a 3-D view makes up a pointer motion that the toolkit
// never delivered. GTK was seen to hold a move back until the next event of
// any kind, so on each tick the view asks the toolkit where the pointer is;
// this decides whether that position is a move the view has not been told
// of and must act on as on a motion event.
//
// Only moves the user makes over the view in the frame count: while another
// window is active or a menu is open (the frame stays active under a menu),
// the pointer may cross the view's part of the screen without being over the
// view at all, and a motion made up for it would move the cursor sphere
// behind that window. Whether a window lies over the view is asked of the
// window system, not read from the frame's activation: the pointer moving onto
// another program's window deactivates the frame only some time later, and
// a motion made up meanwhile took the keyboard focus. Nor does a pointer
// that came to rest over the view while the user was elsewhere count once
// the user is back (or once the window over it has gone): it did not move
// in the frame, and a made-up motion would take the keyboard focus from the
// panel field the user left it in.
//
// Owned by the view's window (ViewCanvas); positions are the window's
// client pixels, passed in so that tests can drive it.
#pragma once

#include <cstdint>
#include <functional>

class PointerCatchUp {
public:
  struct Point {
    int x = -1;
    int y = -1;
    bool operator==(const Point&) const = default;
  };

  // What one tick finds.
  struct Tick {
    // The frame is the active window and none of its menus is open.
    bool userInFrame = false;
    // How often the user has left the frame so far (CMainFrame::Departures).
    uint64_t departures = 0;
    bool buttonHeld = false; // any mouse button is down
    Point pointer;           // where the toolkit says the pointer is
    // Whether the pointer is over the view's own window: inside it, with no
    // other window lying over it there. Asked only when the answer matters
    // (it costs round trips to the X server).
    std::function<bool()> overView;
  };

  // A mouse event told the view of the pointer at p.
  void Seen(Point p) { m_known = p; }
  // One tick: true when the view is to act on a motion to tick.pointer,
  // which then counts as told.
  bool MakeUpMotion(const Tick& tick);

private:
  Point m_known; // the last position the view was told of, or that counts as told
  // What the last tick found: the user in the frame, and the departures.
  bool m_bWasInFrame = false;
  uint64_t m_departures = 0;
};
