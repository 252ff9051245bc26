#include "platform/HugePageAllocator.h"

#include <sys/mman.h>

namespace platform {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{1} << 21;

uintptr_t RoundUp(uintptr_t v, uintptr_t to) { return (v + to - 1) & ~(to - 1); }

// Bytes mapped for a block of `bytes`: whole huge pages, so that the last
// part of the block is a huge page too.
size_t MappedBytes(size_t bytes) { return RoundUp(bytes, kHugePage); }

} // namespace

void* MapHugePageBlock(size_t bytes) noexcept {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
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

void UnmapHugePageBlock(void* block, size_t bytes) noexcept {
  if (block) ::munmap(block, MappedBytes(bytes));
}

} // namespace platform
