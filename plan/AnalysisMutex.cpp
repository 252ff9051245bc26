/*
 * Wraps a std::mutex with its owner's thread id, letting ShowMessage queue the holder's messages
 * for unlock to show after releasing.
 */
#include "plan/AnalysisMutex.h"

#include <utility>

#include "platform/UserInterface.h"

void AnalysisMutex::lock() {
  m_mutex.lock();
  m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool AnalysisMutex::try_lock() {
  if (!m_mutex.try_lock()) return false;
  m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return true;
}

void AnalysisMutex::unlock() {
  // Moved out while still locked, since m_pending is guarded by m_mutex.
  std::vector<std::string> messages = std::move(m_pending);
  m_pending.clear();
  // Cleared before releasing, so this thread stops counting as holder.
  m_owner.store(std::thread::id(), std::memory_order_relaxed);
  m_mutex.unlock();
  for (const std::string& m : messages) platform::UI().ShowMessage(m);
}

bool AnalysisMutex::HeldByThisThread() const {
  return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void AnalysisMutex::ShowMessage(const std::string& text) {
  if (HeldByThisThread())
    m_pending.push_back(text);
  else
    platform::UI().ShowMessage(text);
}
