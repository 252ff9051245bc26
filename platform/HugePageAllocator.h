// HugePageAllocator: a standard allocator for buffers that grow large, and
// the system blocks behind it.
//
// On the virtual machines the program runs on, the first write to each fresh
// 4 KiB page costs tens of microseconds, far more than the write itself. A
// block from MapHugePageBlock is mapped in whole 2 MiB pages, 2 MiB-aligned
// and advised for transparent huge pages, so it takes one fault per 2 MiB
// where the kernel allows it; it reads as zero. HugePageAllocator takes its
// blocks of HUGE_PAGE_ALLOCATOR_MIN_BYTES or more from there (a container
// that grows by doubling reaches it after a few steps) and smaller ones from
// operator new. The allocator holds no state; the container owns its blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace platform {

// A zero-filled block of bytes (> 0) in whole 2 MiB pages, or null when the
// system has no memory to give. Free it with UnmapHugePageBlock and the same
// size.
void* MapHugePageBlock(size_t bytes) noexcept;
void UnmapHugePageBlock(void* block, size_t bytes) noexcept;

constexpr size_t HUGE_PAGE_ALLOCATOR_MIN_BYTES = size_t{64} << 10;

template <class T> class HugePageAllocator {
public:
  using value_type = T;

  HugePageAllocator() noexcept = default;
  template <class U> HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    if (bytes < HUGE_PAGE_ALLOCATOR_MIN_BYTES) return static_cast<T*>(::operator new(bytes));
    void* block = MapHugePageBlock(bytes);
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }

  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < HUGE_PAGE_ALLOCATOR_MIN_BYTES)
      ::operator delete(p);
    else
      UnmapHugePageBlock(p, bytes);
  }

  // Elements to allocate when a container must hold n and has room for
  // capacity: twice as many as now, as usual, but a block past the threshold
  // is whole 2 MiB pages anyway, so all of it.
  static size_t Growth(size_t n, size_t capacity) noexcept {
    if (n <= capacity) return capacity;
    size_t grown = capacity > SIZE_MAX / 2 ? n : std::max(n, 2 * capacity);
    constexpr size_t kPage = (size_t{1} << 21) / sizeof(T);
    if (grown >= HUGE_PAGE_ALLOCATOR_MIN_BYTES / sizeof(T) && grown <= SIZE_MAX - kPage)
      grown = (grown + kPage - 1) / kPage * kPage;
    return grown;
  }

  friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) noexcept { return true; }
};

} // namespace platform
