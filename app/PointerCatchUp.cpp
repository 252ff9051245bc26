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
  if (tick.pointer == m_known || !tick.inWindow) return false;
  m_known = tick.pointer;
  return true;
}
