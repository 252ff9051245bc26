/*
 * Replaces the global operator new and delete so that each allocation on a thread raises that
 * thread's count while any AllocationCounter on it is alive. A counter reports the difference from
 * the count at its construction.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local uint64_t t_allocations = 0;
// A depth rather than a flag, so nested counters keep counting until the last one is destroyed.
thread_local int t_counting = 0;

void* Allocate(std::size_t size) {
  if (t_counting > 0) ++t_allocations;
  // operator new of zero bytes still returns a distinct pointer.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow forms catch the bad_alloc thrown on malloc failure and return nullptr instead.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

AllocationCounter::AllocationCounter() : m_start(t_allocations) { ++t_counting; }
AllocationCounter::~AllocationCounter() { --t_counting; }
uint64_t AllocationCounter::Count() const { return t_allocations - m_start; }
