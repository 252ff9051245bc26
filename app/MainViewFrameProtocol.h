// MainViewFrameProtocol: the main view's half of the render-turn protocol,
// run on every paint of the main view: measures the rate of its turns, lets
// a running automatic search take its step, draws when a case is loaded and
// hands the turn to the fibula view.
//
// Owned by the main view; holds the view's counter stamps. The document and
// the clock are not owned.
#pragma once

#include <cstdint>
#include <functional>

class FrameDocument;
class PerfClock;

class MainViewFrameProtocol {
public:
  MainViewFrameProtocol(FrameDocument& document, PerfClock& clock) : m_doc(document), m_clock(clock) {}

  // One paint. draw makes the main context current, renders the scene and
  // swaps the buffers; it runs only when this turn draws. True when it drew.
  bool OnDraw(const std::function<void()>& draw);

private:
  FrameDocument& m_doc;
  PerfClock& m_clock;
  // Counter frequency as read at the end of the previous turn; 0 before.
  int64_t m_counterFrequency = 0;
  int64_t m_previousCount = 0;
  int64_t m_currentCount = 0;
};
