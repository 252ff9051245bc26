#include "app/TickSchedule.h"

#include <algorithm>

void TickSchedule::Start(int periodMs, int64_t nowMs) {
  m_bRunning = true;
  m_periodMs = periodMs > 0 ? periodMs : 1;
  m_dueMs = NextGridTime(nowMs);
}

int64_t TickSchedule::NextGridTime(int64_t nowMs) const {
  const int64_t earliest = nowMs + m_periodMs - m_periodMs / 3;
  const int64_t p = m_periodMs;
  return (earliest + p - 1) / p * p; // times are positive
}

bool TickSchedule::TakeTick(int64_t nowMs) {
  if (!m_bRunning || nowMs < m_dueMs) return false;
  m_dueMs = NextGridTime(nowMs);
  return true;
}

int64_t TickSchedule::WaitMs(int64_t nowMs) const {
  if (!m_bRunning) return -1;
  return nowMs >= m_dueMs ? 0 : m_dueMs - nowMs;
}

void TickSchedule::NoteToolkitActivity(int64_t nowMs) {
  if (m_bRunning) m_dueMs = std::max(m_dueMs, nowMs + m_periodMs);
}
