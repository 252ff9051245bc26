// FeatureViewFrameProtocol: the fibula view's half of the render-turn
// protocol: on its turn with a case loaded it draws when the picture may have
// changed (LastDrawnFrame), keeping the worker from starting a pass meanwhile
// by clearing the case-loaded flag, and hands the turn back to the main view
// in either case. While the case is paused it only draws again a picture
// its window lost (RepairTurn). Owns the view's last drawn frame; the
// document is not owned.
#pragma once

#include <functional>

#include "app/LastDrawnFrame.h"

class FrameDocument;

class FeatureViewFrameProtocol {
public:
  explicit FeatureViewFrameProtocol(FrameDocument& document) : m_doc(document) {}

  // One turn with the view's client size in pixels. draw makes the fibula
  // context current, renders and swaps; it runs only when this turn draws.
  // True when it drew.
  bool OnDraw(int width, int height, const std::function<void()>& draw);
  // A turn outside the ticks, or while the case is paused (the save-as
  // dialog), for a window that lost its picture or changed size: on the
  // fibula view's turn with a case loaded, draws when the last frame is no
  // longer on screen or differs (without the refresh requests), with the
  // case-ready flag cleared while it draws and restored after. Hands the
  // turn back. True when it drew.
  bool RepairTurn(int width, int height, const std::function<void()>& draw);
  // A case is loaded and the view's picture at this size is not the one on
  // screen.
  bool NeedsPicture(int width, int height) const;
  // The view's last drawn frame (an exposure forgets it).
  LastDrawnFrame& LastFrame() { return m_lastFrame; }
  // The turns start again after a pause; this view measures nothing.
  void OnTicksStarted() {}

private:
  FrameDocument& m_doc;
  LastDrawnFrame m_lastFrame;
};
