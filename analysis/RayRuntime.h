// RayRuntime: the small runtime that runs the ray-casting kernels on the
// host, in the shape of the GPU runtime the casts were written for: device
// memory, copies, a launch of a grid of rows and a synchronise, each
// returning a status. A launch spreads the rows over a persistent pool of
// threads; every cell has one writer, so the result does not depend on the
// thread count (ParallelThreadCount, overridable by tests).
//
// One process-wide instance (Instance()); launches from several threads are
// serialised. "Device" memory is host memory here.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

enum class RayStatus { Success, MemoryAllocation, InvalidValue, LaunchFailure };

class RayRuntime {
public:
  static RayRuntime& Instance();

  RayRuntime() = default;
  ~RayRuntime();
  RayRuntime(const RayRuntime&) = delete;
  RayRuntime& operator=(const RayRuntime&) = delete;

  // bytes of device memory into *device (null on failure).
  RayStatus Malloc(void** device, size_t bytes);
  RayStatus Free(void* device);
  // Copies bytes between host and device memory (either direction).
  RayStatus Memcpy(void* dst, const void* src, size_t bytes);
  // Runs rowKernel(row) for rows 0 .. rows - 1 over the pool and returns when
  // all have run. A row kernel must not throw.
  RayStatus Launch(int rows, const std::function<void(int)>& rowKernel);
  // Status of the last launch (the launch is already complete).
  RayStatus Synchronize();

private:
  void EnsureWorkers(int count);
  void WorkerLoop(int index);

  std::mutex m_launchMutex; // one launch at a time
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::vector<std::thread> m_workers;
  uint64_t m_generation = 0;
  int m_participants = 0; // pool threads taking part in the current launch
  int m_running = 0;      // pool threads still working on it
  int m_rows = 0;
  int m_nextRow = 0;
  const std::function<void(int)>* m_kernel = nullptr;
  bool m_stop = false;
  RayStatus m_lastStatus = RayStatus::Success;
};
