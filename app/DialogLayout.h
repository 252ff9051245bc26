// Placement of dialog controls in dialog units, converted to pixels with the
// dialog's own font, so that the dialogs keep their proportions whatever the
// desktop font is.
#pragma once

class wxWindow;

// Client area of dialog in dialog units.
void SetClientSizeInDialogUnits(wxWindow& dialog, int width, int height);
// Puts control at (x, y) with size (width, height), all in dialog units of
// dialog. A control whose text needs more room than that keeps its best
// size, so that no caption is cut.
void PlaceInDialogUnits(wxWindow& dialog, wxWindow& control, int x, int y, int width, int height);
