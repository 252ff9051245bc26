/*
 * Draws the program icon at run time as a dark blue square with a thick bone-coloured arch, and
 * wraps the 32-pixel version in an icon.
 */
#include "app/AppIcon.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>

wxBitmap AppIconBitmap(int side) {
  wxBitmap bitmap(side, side, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(40, 70, 110)));
    dc.Clear();
    // A bone-coloured arch: the lower jaw seen from above.
    const int pen = std::max(2, side / 6);
    dc.SetPen(wxPen(wxColour(236, 226, 198), pen));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawEllipticArc(side / 6, side / 5, side - side / 3, side + side / 3, 0, 180);
    // Deselecting the bitmap makes the memory DC let go of it before it is returned.
    dc.SelectObject(wxNullBitmap);
  }
  return bitmap;
}

wxIcon AppIcon() {
  wxIcon icon;
  icon.CopyFromBitmap(AppIconBitmap(32));
  return icon;
}
