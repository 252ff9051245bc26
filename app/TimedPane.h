// TimedPane: a pane of the main frame that runs one repaint or refresh timer
// (the main view, the fibula view and the control panel). The frame starts
// and stops the timers; the pane owns its timer.
#pragma once

class TimedPane {
public:
  virtual ~TimedPane() = default;
  // Starts (or restarts) timer id every periodMs milliseconds.
  virtual void StartTimer(int id, int periodMs) = 0;
  virtual void StopTimer(int id) = 0;
};
