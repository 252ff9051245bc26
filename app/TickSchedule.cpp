/*
 * Tracks when the next grid-aligned periodic tick and one asked-for tick fall due. TakeTick serves
 * whichever is due, WaitMs reports the wait until the earlier one, and NoteToolkitActivity pushes
 * both back.
 */
#include "app/TickSchedule.h"

#include <algorithm>

void TickSchedule::Start(int periodMs, int64_t nowMs) {
  m_bRunning = true;
  // A period of at least 1 keeps NextGridTime from dividing by zero.
  m_periodMs = periodMs > 0 ? periodMs : 1;
  m_dueMs = NextGridTime(nowMs);
}

int64_t TickSchedule::NextGridTime(int64_t nowMs) const {
  const int64_t earliest = nowMs + m_periodMs - m_periodMs / 3;
  const int64_t p = m_periodMs;
  // Rounds up to the grid: period 30 at now 101 gives earliest 121, then 150.
  return (earliest + p - 1) / p * p; // times are positive
}

void TickSchedule::RequestOnce(int quietMs, int64_t nowMs) {
  const int quiet = std::max(quietMs, 0);
  // The tick waits out the quiet time after the last toolkit activity.
  const int64_t due = std::max(nowMs, m_lastActivityMs + quiet);
  // A request still open is served by one tick that satisfies both.
  m_quietMs = m_bRequested ? std::max(m_quietMs, quiet) : quiet;
  m_requestDueMs = m_bRequested ? std::max(m_requestDueMs, due) : due;
  m_bRequested = true;
}

bool TickSchedule::TakeTick(int64_t nowMs) {
  const bool periodic = m_bRunning && nowMs >= m_dueMs;
  const bool requested = m_bRequested && nowMs >= m_requestDueMs;
  if (!periodic && !requested) return false;
  // Reschedules from now, so ticks missed while busy are dropped.
  if (periodic) m_dueMs = NextGridTime(nowMs);
  if (requested) m_bRequested = false;
  return true;
}

int64_t TickSchedule::WaitMs(int64_t nowMs) const {
  if (!m_bRunning && !m_bRequested) return -1;
  int64_t due = m_bRunning ? m_dueMs : m_requestDueMs;
  if (m_bRunning && m_bRequested) due = std::min(due, m_requestDueMs);
  return nowMs >= due ? 0 : due - nowMs;
}

void TickSchedule::NoteToolkitActivity(int64_t nowMs) {
  m_lastActivityMs = std::max(m_lastActivityMs, nowMs);
  if (m_bRunning) m_dueMs = std::max(m_dueMs, nowMs + m_periodMs);
  if (m_bRequested) m_requestDueMs = std::max(m_requestDueMs, nowMs + m_quietMs);
}
