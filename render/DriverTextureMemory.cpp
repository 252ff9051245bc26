#include "render/DriverTextureMemory.h"

#include <climits>
#include <cstdlib>
#include <malloc.h>

#include "core/LargeBlocks.h"

namespace {

// The driver's block header and alignment, and the rounding of the heap's
// growth, on top of the texels.
constexpr size_t kSlack = size_t{4} << 20;

// The C library's default count of mapped blocks, and the large-block
// limits its own adjustment settles at (it stops adjusting once they are
// set): blocks under 32 MiB come from the heap, whose top goes back to the
// system beyond 64 MiB.
constexpr int kDefaultMappedBlocks = 65536;
constexpr int kMapFrom = 32 << 20;
constexpr int kTrimFrom = 64 << 20;

} // namespace

DriverTextureMemory::DriverTextureMemory(size_t bytes) {
  // Every block from the heap, and none of it handed back when freed.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  const size_t size = bytes + kSlack;
  void* block = std::malloc(size);
  if (!block) return;
  AdviseHugePages(block, size);
  TouchPagesInParallel(block, size);
  std::free(block);
}

DriverTextureMemory::~DriverTextureMemory() {
  mallopt(M_MMAP_MAX, kDefaultMappedBlocks);
  mallopt(M_MMAP_THRESHOLD, kMapFrom);
  mallopt(M_TRIM_THRESHOLD, kTrimFrom);
}
