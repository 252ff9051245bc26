#include "app/PointerCatchUp.h"

bool PointerCatchUp::MakeUpMotion(const Tick& tick) {
  if (!tick.frameActive) {
    // Wherever the pointer goes meanwhile, the frame has no part in it.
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
