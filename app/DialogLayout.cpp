/*
 * Converts dialog units to pixels with the dialog's own conversion, then sizes controls no smaller
 * than their best size.
 */
#include "app/DialogLayout.h"

#include <algorithm>

#include <wx/window.h>

void SetClientSizeInDialogUnits(wxWindow& dialog, int width, int height) {
  dialog.SetClientSize(dialog.ConvertDialogToPixels(wxSize(width, height)));
}

void PlaceInDialogUnits(wxWindow& dialog, wxWindow& control, int x, int y, int width, int height) {
  const wxPoint at = dialog.ConvertDialogToPixels(wxPoint(x, y));
  wxSize size = dialog.ConvertDialogToPixels(wxSize(width, height));
  const wxSize best = control.GetBestSize();
  // Each axis is widened on its own, so a caption too long for its width grows sideways while its
  // height stays as given.
  size.x = std::max(size.x, best.x);
  size.y = std::max(size.y, best.y);
  control.SetSize(at.x, at.y, size.x, size.y);
}
