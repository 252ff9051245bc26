#include "app/PointerCatchUp.h"

bool PointerCatchUp::MakeUpMotion(const Tick& tick) {
  // The first tick back in the frame (or the first of all) finds the
  // pointer where the user left it elsewhere, also when no tick came while
  // the user was away.
  const bool back = !m_bWasInFrame || tick.departures != m_departures;
  m_bWasInFrame = tick.userInFrame;
  m_departures = tick.departures;
  if (!tick.userInFrame || back) {
    m_known = tick.pointer;
    return false;
  }
  // A drag is the user's exact path, and its release brings the last
  // position.
  if (tick.buttonHeld) return false;
  if (tick.pointer == m_known) return false;
  // A pointer over something else has not moved over the view: where it
  // rests counts as told, so that nothing is made up when a window over the
  // view goes away from under it.
  const bool overView = tick.overView && tick.overView();
  m_known = tick.pointer;
  return overView;
}
