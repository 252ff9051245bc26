// IdleTicker: a pane's 30 ms tick delivered the way the original platform
// delivers a timer message: only when nothing else waits. A one-shot wake-up
// timer marks when the next tick is due; the tick itself runs from the idle
// event, which wxWidgets sends only after pending input and painting, so a
// slow frame never holds the window's own painting back (see TickSchedule).
//
// Owned by its pane or window (a member); binds to that window's events and
// calls the tick handler on the user-interface thread.
#pragma once

#include <functional>
#include <vector>

#include <wx/timer.h>
#include <wx/window.h>

#include "app/TickSchedule.h"

class IdleTicker {
public:
  // owner: the window whose idle events carry the ticks; timerId: the
  // identifier of its timer. onTick runs once per delivered tick.
  IdleTicker(wxWindow& owner, int timerId, std::function<void()> onTick);
  ~IdleTicker();
  IdleTicker(const IdleTicker&) = delete;
  IdleTicker& operator=(const IdleTicker&) = delete;

  void Start(int periodMs);
  void Stop();
  // One tick besides the periodic ones, also while they are stopped, once
  // the toolkit has had no size or paint event for quietMs.
  void RequestOnce(int quietMs);
  bool IsRunning() const { return m_schedule.IsRunning(); }

  // The toolkit sized or painted a window: every ticker waits until it has
  // been quiet for a period (see TickSchedule). The application calls this
  // from its event filter.
  static void NoteToolkitActivity();

private:
  void OnIdle(wxIdleEvent& event);
  void OnWake(wxTimerEvent& event);
  void ArmWake();

  static std::vector<IdleTicker*>& Tickers();

  wxWindow& m_owner;
  std::function<void()> m_onTick;
  TickSchedule m_schedule;
  wxTimer m_wake;
};
