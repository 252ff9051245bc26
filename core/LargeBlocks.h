// LargeBlocks: memory for the big buffers of the program (volume blocks, the
// resampled grids, texels and gradients, work grids, mesh work lists).
//
// On the virtual machines the program runs on, the first write to each fresh
// 4 KiB page costs far more than the write itself; a block of a few hundred
// MB filled page by page spends most of its time in page faults. Blocks of
// LARGE_BLOCK_MIN_BYTES or more therefore come straight from the system,
// 2 MiB-aligned and advised for transparent huge pages (one fault per 2 MiB
// where the kernel allows it); smaller blocks come from the C heap.
//
// Every block reads as zero when it is handed out (fresh pages from the
// system, zero-filled heap blocks below the limit), so a buffer that must
// start at zero needs no fill, and a buffer overwritten whole is never
// filled first.
//
// LargeArray<T> owns its block and frees it when destroyed. T must be a
// trivial type: elements are not constructed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// Blocks from this size on are mapped from the system.
constexpr size_t LARGE_BLOCK_MIN_BYTES = size_t{1} << 21;

// A zero-filled block of at least one byte, or null when memory cannot be
// had. Free it with FreeLargeBlock and the same size.
void* AllocateLargeBlock(size_t bytes) noexcept;
void FreeLargeBlock(void* block, size_t bytes) noexcept;

// Advises transparent huge pages for the 2 MiB-aligned part of memory that
// was allocated elsewhere (a std::vector's storage) and that has not been
// touched yet. Does nothing for blocks too small to hold such a page.
void AdviseHugePages(void* block, size_t bytes) noexcept;

// Writes a zero byte into every page of [block, block + bytes) on all cores,
// so that the page faults of fresh memory are taken in parallel rather than
// by the single thread that fills it afterwards. The memory must be writable
// storage the caller owns and whose bytes it does not need.
void TouchPagesInParallel(void* block, size_t bytes);

struct LargeBlockDeleter {
  size_t bytes = 0;
  void operator()(void* block) const noexcept { FreeLargeBlock(block, bytes); }
};

template <class T> using LargeArray = std::unique_ptr<T[], LargeBlockDeleter>;

// n zero elements; throws std::bad_alloc when memory cannot be had or
// n * sizeof(T) overflows.
template <class T> LargeArray<T> MakeLargeArray(size_t n) {
  static_assert(std::is_trivial_v<T>, "large arrays hold plain values");
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  const size_t bytes = n * sizeof(T);
  void* block = AllocateLargeBlock(bytes);
  if (!block) throw std::bad_alloc();
  return LargeArray<T>(static_cast<T*>(block), LargeBlockDeleter{bytes});
}

// Empties v and gives it room for n elements. When it must allocate, the old
// storage goes first (one list in memory at a time) and the new storage is
// advised for huge pages and faulted in over all cores, so that filling the
// list afterwards, even on one thread, costs no page faults.
template <class T> void ReserveForFill(std::vector<T>& v, size_t n) {
  v.clear();
  if (v.capacity() >= n) return;
  std::vector<T>().swap(v);
  v.reserve(n);
  AdviseHugePages(v.data(), n * sizeof(T));
  TouchPagesInParallel(v.data(), n * sizeof(T));
}
