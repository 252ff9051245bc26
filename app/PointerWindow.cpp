#include "app/PointerWindow.h"

#include <wx/glcanvas.h>
#include <wx/utils.h>

// After the toolkit's headers: Xlib's macros (None, Status) would clash.
#include <X11/Xlib.h>

bool IsPointerOver(const wxGLCanvas& view) {
  // A backend the user chose may be another than X11.
  const wxDisplayInfo info = wxGetDisplayInfo();
  if (info.type != wxDisplayX11 || !info.dpy) return false;
  Display* const display = static_cast<Display*>(info.dpy);
  const Window own = view.GetXWindow();
  if (own == 0) return false; // not realised: nothing of it is on the screen
  // Down the stack of windows under the pointer, from the root: the view is
  // on that path only when no window lies over it at the pointer.
  Window at = DefaultRootWindow(display);
  while (at != own) {
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, at, &root, &child, &rootX, &rootY, &x, &y, &mask) || child == 0) return false;
    at = child;
  }
  return true;
}
