// Counts the heap allocations made through operator new on the calling
// thread while a counter is alive, for tests of code that must not allocate
// (the main view's mouse moves). The test program replaces the global
// operator new to feed it; other threads are not counted.
#pragma once

#include <cstdint>

class AllocationCounter {
public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // Allocations on this thread since the counter was made.
  uint64_t Count() const;

private:
  uint64_t m_start;
};
