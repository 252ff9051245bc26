#include "core/LargeBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <sys/mman.h>

#include "core/Parallel.h"

namespace {

constexpr uintptr_t kHugePage = uintptr_t{1} << 21;
constexpr uintptr_t kPage = 4096;

uintptr_t RoundUp(uintptr_t v, uintptr_t to) { return (v + to - 1) & ~(to - 1); }

// Bytes mapped for a block of `bytes`: whole huge pages, so that the last
// part of the block is a huge page too.
size_t MappedBytes(size_t bytes) { return RoundUp(bytes, kHugePage); }

} // namespace

void* AllocateLargeBlock(size_t bytes) noexcept {
  if (bytes < LARGE_BLOCK_MIN_BYTES) return std::calloc(bytes > 0 ? bytes : 1, 1);
  if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
  const size_t mapped = MappedBytes(bytes);
  // Map one huge page more than needed and give back what lies before the
  // first 2 MiB boundary and after the block.
  const size_t reserve = mapped + kHugePage;
  void* raw = ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(begin, kHugePage);
  if (aligned > begin) ::munmap(raw, aligned - begin);
  const uintptr_t end = begin + reserve;
  if (end > aligned + mapped) ::munmap(reinterpret_cast<void*>(aligned + mapped), end - (aligned + mapped));
  // Without transparent huge pages the advice fails and the block keeps
  // ordinary pages: still a valid block.
  ::madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes < LARGE_BLOCK_MIN_BYTES) {
    std::free(block);
    return;
  }
  ::munmap(block, MappedBytes(bytes));
}

void AdviseHugePages(void* block, size_t bytes) noexcept {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = RoundUp(begin, kHugePage);
  const uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (!block || last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void TouchPagesInParallel(void* block, size_t bytes) {
  if (!block || bytes == 0) return;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
  const uintptr_t firstPage = begin & ~(kPage - 1);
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
