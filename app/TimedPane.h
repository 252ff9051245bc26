// TimedPane: a pane of the main frame that runs one repaint or refresh timer
// (the main view, the fibula view and the control panel). The frame starts
// and stops the timers; the pane owns its timer. The 3-D views also take a
// turn outside their ticks when the frame asks, so that a picture lost while
// the timers are stopped is drawn again.
#pragma once

class TimedPane {
public:
  virtual ~TimedPane() = default;
  // Starts (or restarts) timer id every periodMs milliseconds.
  virtual void StartTimer(int id, int periodMs) = 0;
  virtual void StopTimer(int id) = 0;
  // One render turn outside the ticks: a view draws its picture again when
  // its window lost it or changed size. Panes without a picture do nothing.
  virtual void RepairTurn() {}
  // The pane's picture is not on screen (RepairTurn would draw it on its
  // render turn).
  virtual bool NeedsPicture() const { return false; }
};
