// AnalysisMutex: the document's analysis lock (m_analysisLock). A mutex
// (usable with std::lock_guard and std::unique_lock) that knows which thread
// holds it, so that an information message raised while it is held is not
// shown then: a modal message box runs a nested event loop, and a view's
// timer inside it would wait for the lock its own thread holds. Such messages
// are queued and shown, in order, right after the holder releases the lock.
//
// Owned by the document; shared by the user-interface thread and the
// analysis worker. Messages are shown only on the user-interface thread (the
// worker raises none).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AnalysisMutex {
public:
  AnalysisMutex() = default;
  AnalysisMutex(const AnalysisMutex&) = delete;
  AnalysisMutex& operator=(const AnalysisMutex&) = delete;

  void lock();
  bool try_lock();
  // Releases the lock, then shows the messages queued while it was held.
  void unlock();

  // True when the calling thread holds the lock.
  bool HeldByThisThread() const;

  // Shows an information box now, or after the release when the calling
  // thread holds the lock.
  void ShowMessage(const std::string& text);

private:
  std::mutex m_mutex;
  std::atomic<std::thread::id> m_owner{};
  std::vector<std::string> m_pending; // guarded by m_mutex
};
