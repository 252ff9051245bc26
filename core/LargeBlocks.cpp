/*
 * Hands out zero-filled blocks: sizes of LARGE_BLOCK_MIN_BYTES or more come from huge-page
 * mappings, smaller ones from calloc. It also lets fresh memory fault in cheaply, by advising huge
 * pages on its 2 MiB-aligned middle and by touching every page on many threads. Free takes the
 * same size as allocate, since that size alone chooses free or unmap.
 */
#include "core/LargeBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <sys/mman.h>

#include "core/Parallel.h"
#include "platform/HugePageAllocator.h"

namespace {

constexpr uintptr_t kHugePage = uintptr_t{1} << 21;
constexpr uintptr_t kPage = 4096;

// `to` must be a power of two; e.g. RoundUp(5000, 4096) gives 8192.
uintptr_t RoundUp(uintptr_t v, uintptr_t to) { return (v + to - 1) & ~(to - 1); }

} // namespace

void* AllocateLargeBlock(size_t bytes) noexcept {
  // A zero-byte request still asks calloc for one byte.
  if (bytes < LARGE_BLOCK_MIN_BYTES) return std::calloc(bytes > 0 ? bytes : 1, 1);
  return platform::MapHugePageBlock(bytes);
}

void FreeLargeBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes < LARGE_BLOCK_MIN_BYTES) {
    std::free(block);
    return;
  }
  platform::UnmapHugePageBlock(block, bytes);
}

void AdviseHugePages(void* block, size_t bytes) noexcept {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = RoundUp(begin, kHugePage);
  // Only whole huge pages inside the block are advised; e.g. 3 MiB starting at 1 MiB gives first 2
  // MiB, last 4 MiB, one page.
  const uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (!block || last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void TouchPagesInParallel(void* block, size_t bytes) {
  if (!block || bytes == 0) return;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t firstPage = begin & ~(kPage - 1);
  // Counts every page the range overlaps; e.g. begin 4000, 200 bytes: (8192 - 0) / 4096 = 2 pages.
  const int64_t pages = static_cast<int64_t>((RoundUp(begin + bytes, kPage) - firstPage) / kPage);
  ParallelFor(
      0, pages,
      [&](int64_t lo, int64_t hi) {
        for (int64_t p = lo; p < hi; ++p) {
          // The first byte of the block's part of the page.
          const uintptr_t at = std::max(begin, firstPage + static_cast<uintptr_t>(p) * kPage);
          *reinterpret_cast<volatile unsigned char*>(at) = 0;
        }
      },
      int64_t{256});
}
