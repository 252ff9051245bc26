// Whether the pointer lies over a view's own part of the screen: the window
// system's window under the pointer is the view's or one inside it, not
// another lying over it (another program's, a menu, a dialog) nor any beside
// it. Costs a few round trips to the X server (one per level of windows
// down to the view's).
#pragma once

class wxGLCanvas;

bool IsPointerOver(const wxGLCanvas& view);
