// PanelLayout: where the control panel's controls go in pixels. The form's
// rectangles are in dialog units of its 8-point template font; the desktop's
// controls (GTK) draw their texts and frames wider than the template allowed
// for, and the captions differ by language. A control keeps its template
// rectangle where its content fits; one that needs more room grows (a
// right-aligned label to the left, a centred one both ways, any other to the
// right), the controls beside it on its row move along, and the group boxes,
// the report field and what is aligned with their right edge widen with the
// widest row. Plain arithmetic, no toolkit.
#pragma once

#include <vector>

#include "app/ControlPanelTable.h"

struct PanelRect {
  int x, y, width, height;
};

struct PanelSize {
  int width, height;
};

// Pixels of 4 horizontal and of 8 vertical dialog units: the template font's
// average letter width and its line height.
struct DialogBase {
  int x, y;
};

struct PanelPixelLayout {
  std::vector<PanelRect> rects; // one per row of the table, in its order
  PanelSize form;               // the form holding them all
};

// A dialog-unit length in pixels, rounded to the nearest as the template's
// system does.
int DialogXToPixels(int du, DialogBase base);
int DialogYToPixels(int du, DialogBase base);

// Where a line step of the panel's scroll bars (an arrow, Ctrl with an arrow
// key) takes a scroll position: `lines` steps of `step` further (back when
// negative), but not before the form's start nor past `last`, where its end
// meets the pane's. All in the same units.
int LineStepPosition(int position, int lines, int step, int last);

// needed[i]: the pixels control table[i] needs to show its whole content (0
// for none). Group boxes and the multi-line field keep their template height.
PanelPixelLayout LayOutPanel(const std::vector<PanelControl>& table, DialogBase base,
                             const std::vector<PanelSize>& needed);
