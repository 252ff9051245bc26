// MainViewFrameProtocol: the main view's half of the render-turn protocol,
// run on every tick of the main view: lets a running automatic search take
// its step, draws when a case is loaded and the picture may have changed
// (LastDrawnFrame), measures the frame rate, and hands the turn to the fibula
// view. Without a case it only measures the rate of its ticks.
// The frame rate is the number of frames drawn per second while the view
// draws continuously: counted over the last half second of an unbroken run of
// drawn frames, a run that a turn with nothing new to draw (or a pause of the
// ticks) ends. The first frame of a run publishes nothing, so a view at rest
// keeps showing the rate it last drew at, and a frame drawn after idle turns
// never reports the turns' rate. (A search step that asks for no picture is
// work: it does not end the run.) The view has at most one turn per tick, so
// no figure exceeds the tick rate, however close timer jitter brings two
// frames.
// While the case is loaded but paused (the save-as dialog) and outside the
// ticks (RepairTurn), a turn only draws the picture again when the window
// lost it; such a frame measures nothing and keeps the rate shown: only a
// new case starts again from 0.
//
// Owned by the main view; holds the view's counter stamps and its last drawn
// frame. The document and the clock are not owned.
#pragma once

#include <cstdint>
#include <deque>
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
  // A turn outside the ticks (they may be stopped) for a window that lost
  // its picture or changed size: on the main view's turn with a case
  // loaded, draws when the last frame is no longer on screen or differs
  // (LastDrawnFrame, without the refresh requests); no search step, no
  // measuring. The case-ready flag is left as it is (cleared while a dialog
  // pauses the case, so the worker starts no pass behind it); the view
  // draws a loaded case whether or not it is ready. Hands the turn on. True
  // when it drew.
  bool RepairTurn(int width, int height, const std::function<void()>& draw);
  // A case is loaded and the view's picture at this size is not the one on
  // screen (what RepairTurn would draw on its turn).
  bool NeedsPicture(int width, int height) const;
  // The view's last drawn frame (an exposure forgets it).
  LastDrawnFrame& LastFrame() { return m_lastFrame; }
  // The turns start again after a pause (the frame was inactive): the time
  // since the last turn before it is no frame's time.
  void OnTicksStarted() {
    m_bHasStamp = false;
    m_runStamps.clear();
  }

private:
  // A turn without a case: the rate of the turns since the previous stamp
  // becomes the document's frame rate (the very first stamp reads 0; the
  // first after a pause keeps the last rate).
  void MeasureTurn();
  // A turn with a case that drew a frame (drew) or had nothing new to show.
  // A drawn frame that continues a run publishes the run's recent rate; the
  // first frame of a case publishes 0 in place of the rate of the turns
  // before it.
  void MeasureFrame(bool drew);

  FrameDocument& m_doc;
  PerfClock& m_clock;
  LastDrawnFrame m_lastFrame;
  // Counter frequency as read at the end of the previous measured turn; 0 before.
  int64_t m_counterFrequency = 0;
  int64_t m_previousCount = 0;
  int64_t m_currentCount = 0;
  bool m_bHasStamp = false; // m_previousCount stamps a turn since the ticks (re)started
  // Counter stamps of the current run of drawn frames, oldest first, kept
  // back to about the rate window.
  std::deque<int64_t> m_runStamps;
  // The document's frame rate was published from drawn frames (not a rate of
  // turns without a case).
  bool m_bFrameRatePublished = false;
};
