// MainViewFrameProtocol: the main view's half of the render-turn protocol,
// run on every tick of the main view: lets a running automatic search take
// its step, draws when a case is loaded and the picture may have changed
// (LastDrawnFrame), measures the rate of the drawn frames, and hands the turn
// to the fibula view. Without a case it only measures the rate of its ticks.
// A drawn frame is timed from the view's previous turn: a turn with nothing
// new to draw changes no rate and starts the next frame's time, so idle
// turns never count and an idle view keeps showing the rate it last drew
// at. (A search step that asks for no picture is work, and counts.)
//
// Owned by the main view; holds the view's counter stamps and its last drawn
// frame. The document and the clock are not owned.
#pragma once

#include <cstdint>
#include <functional>

#include "app/LastDrawnFrame.h"

class FrameDocument;
class PerfClock;

class MainViewFrameProtocol {
public:
  MainViewFrameProtocol(FrameDocument& document, PerfClock& clock) : m_doc(document), m_clock(clock) {}

  // One turn with the view's client size in pixels. draw makes the main
  // context current, renders the scene and swaps the buffers; it runs only
  // when this turn draws. True when it drew.
  bool OnDraw(int width, int height, const std::function<void()>& draw);
  // The view's last drawn frame (an exposure forgets it).
  LastDrawnFrame& LastFrame() { return m_lastFrame; }
  // The turns start again after a pause (the frame was inactive): the time
  // since the last turn before it is no frame's time.
  void OnTicksStarted() { m_bHasStamp = false; }

private:
  // Stamps this turn. publish: the rate since the previous stamp becomes the
  // document's frame rate (the very first stamp reads 0; the first after a
  // pause keeps the last rate).
  void MeasureRate(bool publish);

  FrameDocument& m_doc;
  PerfClock& m_clock;
  LastDrawnFrame m_lastFrame;
  // Counter frequency as read at the end of the previous measured turn; 0 before.
  int64_t m_counterFrequency = 0;
  int64_t m_previousCount = 0;
  int64_t m_currentCount = 0;
  bool m_bHasStamp = false; // m_previousCount stamps a turn since the ticks (re)started
};
