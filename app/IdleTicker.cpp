/*
 * Delivers a window's periodic and one-off ticks from its idle events, timed by a TickSchedule.
 * Start, RequestOnce and Stop update the schedule and call ArmWake, which starts a one-shot timer
 * for the next due time. The timer only wakes the loop; OnIdle then asks the schedule whether a
 * tick is due, runs the callback and rearms. A static list of live tickers lets
 * NoteToolkitActivity stamp every schedule with one shared time.
 */
#include "app/IdleTicker.h"

#include <algorithm>
#include <chrono>

#include <wx/app.h>

namespace {

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

IdleTicker::IdleTicker(wxWindow& owner, int timerId, std::function<void()> onTick)
    : m_owner(owner), m_onTick(std::move(onTick)), m_wake(&owner, timerId) {
  m_owner.Bind(wxEVT_IDLE, &IdleTicker::OnIdle, this);
  m_owner.Bind(wxEVT_TIMER, &IdleTicker::OnWake, this, m_wake.GetId());
  Tickers().push_back(this);
}

IdleTicker::~IdleTicker() {
  std::erase(Tickers(), this);
  m_wake.Stop();
  m_owner.Unbind(wxEVT_IDLE, &IdleTicker::OnIdle, this);
  m_owner.Unbind(wxEVT_TIMER, &IdleTicker::OnWake, this, m_wake.GetId());
}

std::vector<IdleTicker*>& IdleTicker::Tickers() {
  static std::vector<IdleTicker*> tickers; // user-interface thread only
  return tickers;
}

void IdleTicker::NoteToolkitActivity() {
  const int64_t now = NowMs();
  for (IdleTicker* t : Tickers()) t->m_schedule.NoteToolkitActivity(now);
}

void IdleTicker::Start(int periodMs) {
  m_schedule.Start(periodMs, NowMs());
  // ArmWake leaves a running timer alone, so the old wake is stopped first; the timer can then be
  // re-armed for the new period.
  m_wake.Stop();
  ArmWake();
}

void IdleTicker::RequestOnce(int quietMs) {
  m_schedule.RequestOnce(quietMs, NowMs());
  ArmWake();
}

void IdleTicker::Stop() {
  m_schedule.Stop();
  m_wake.Stop();
  ArmWake(); // for a tick asked for on its own
}

void IdleTicker::ArmWake() {
  const int64_t wait = m_schedule.WaitMs(NowMs());
  if (wait < 0 || m_wake.IsRunning()) return;
  m_wake.StartOnce(static_cast<int>(std::max<int64_t>(wait, 1)));
}

void IdleTicker::OnWake(wxTimerEvent&) {
  // Only wakes the loop: the tick waits for the idle step.
  wxWakeUpIdle();
}

void IdleTicker::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (m_schedule.TakeTick(NowMs()) && m_onTick) m_onTick();
  ArmWake();
}
