#include "app/TickSchedule.h"

void TickSchedule::Start(int periodMs, int64_t nowMs) {
  m_bRunning = true;
  m_periodMs = periodMs > 0 ? periodMs : 1;
  m_dueMs = nowMs + m_periodMs;
}

bool TickSchedule::TakeTick(int64_t nowMs) {
  if (!m_bRunning || nowMs < m_dueMs) return false;
  m_dueMs = nowMs + m_periodMs;
  return true;
}

int64_t TickSchedule::WaitMs(int64_t nowMs) const {
  if (!m_bRunning) return -1;
  return nowMs >= m_dueMs ? 0 : m_dueMs - nowMs;
}
