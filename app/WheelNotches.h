// Whole notches of the mouse wheel. The toolkit reports rotation in multiples
// of its own delta per notch, and a touchpad in parts of one: the parts are
// kept until they make a notch.
#pragma once

#include <wx/event.h>

// Adds the event's rotation to `rest` (toolkit units not yet taken) and takes
// out the whole notches: their count, positive when rolled forward.
inline int TakeWheelNotches(const wxMouseEvent& event, int& rest) {
  const int unit = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
  rest += event.GetWheelRotation();
  const int notches = rest / unit;
  rest -= notches * unit;
  return notches;
}
