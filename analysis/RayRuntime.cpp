/*
 * A process-wide row dispatcher with heap-backed memory calls: Malloc, Free and Memcpy wrap the C
 * heap, and Launch runs a row kernel for rows 0 to rows-1 on the calling thread plus helper
 * threads started on demand. Helpers sleep on m_wake until m_generation changes, then take rows
 * from the shared m_nextRow counter under m_mutex. The launcher waits on m_done until m_running
 * reaches zero. m_launchMutex keeps launches and Synchronize one at a time.
 */
#include "analysis/RayRuntime.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/Parallel.h"

RayRuntime& RayRuntime::Instance() {
  static RayRuntime runtime;
  return runtime;
}

RayRuntime::~RayRuntime() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_workers) t.join();
}

RayStatus RayRuntime::Malloc(void** device, size_t bytes) {
  if (!device) return RayStatus::InvalidValue;
  *device = bytes ? std::malloc(bytes) : nullptr;
  return *device ? RayStatus::Success : RayStatus::MemoryAllocation;
}

RayStatus RayRuntime::Free(void* device) {
  std::free(device);
  return RayStatus::Success;
}

RayStatus RayRuntime::Memcpy(void* dst, const void* src, size_t bytes) {
  if (bytes && (!dst || !src)) return RayStatus::InvalidValue;
  if (bytes) std::memcpy(dst, src, bytes);
  return RayStatus::Success;
}

void RayRuntime::EnsureWorkers(int count) {
  // Called with m_launchMutex held and no launch in progress.
  while (static_cast<int>(m_workers.size()) < count) {
    const int index = static_cast<int>(m_workers.size());
    try {
      m_workers.emplace_back([this, index] { WorkerLoop(index); });
    } catch (...) {
      return; // fewer helpers; the caller's thread still runs every row
    }
  }
}

void RayRuntime::WorkerLoop(int index) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    // seen lets a worker run each generation at most once; a wake with no new generation sleeps
    // again.
    m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
    if (m_stop) return;
    seen = m_generation;
    // Workers beyond this launch's participant count skip it and leave m_running alone.
    if (index >= m_participants) continue;
    for (;;) {
      if (m_nextRow >= m_rows) break;
      const int row = m_nextRow++;
      lock.unlock();
      (*m_kernel)(row);
      lock.lock();
    }
    if (--m_running == 0) m_done.notify_all();
  }
}

RayStatus RayRuntime::Launch(int rows, const std::function<void(int)>& rowKernel) {
  std::lock_guard<std::mutex> launch(m_launchMutex);
  if (rows < 0 || !rowKernel) return m_lastStatus = RayStatus::InvalidValue;
  if (rows == 0) return m_lastStatus = RayStatus::Success;
  // The caller counts as one thread: with 8 threads and 3 rows, 2 helpers.
  const int helpers = std::min(ParallelThreadCount(), rows) - 1;
  if (helpers > 0) EnsureWorkers(helpers);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_kernel = &rowKernel;
  m_rows = rows;
  m_nextRow = 0;
  // m_running counts only the helpers that exist, so the wait still ends if EnsureWorkers started
  // fewer.
  m_participants = std::min(helpers, static_cast<int>(m_workers.size()));
  m_running = m_participants;
  ++m_generation;
  lock.unlock();
  if (m_participants > 0) m_wake.notify_all();
  lock.lock();
  for (;;) {
    if (m_nextRow >= m_rows) break;
    const int row = m_nextRow++;
    lock.unlock();
    rowKernel(row);
    lock.lock();
  }
  // Waiting here keeps m_kernel, which points at the caller's rowKernel, alive until every helper
  // is done with it.
  m_done.wait(lock, [&] { return m_running == 0; });
  m_kernel = nullptr;
  return m_lastStatus = RayStatus::Success;
}

RayStatus RayRuntime::Synchronize() {
  std::lock_guard<std::mutex> launch(m_launchMutex);
  return m_lastStatus;
}
