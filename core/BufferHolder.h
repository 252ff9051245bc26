// BufferHolder: owns one heap block and allocates it without throwing, so
// that callers with large optional work buffers (the gradient texture, the
// analysis grids, the document's error volumes, the guide generator) can give
// up a computation when memory runs out instead of unwinding.
//
// The holder owns its block and frees it when destroyed. Allocators take an
// element count; a negative count, or one whose block would exceed
// MAX_BLOCK_BYTES, fails without trying. A failed allocation leaves the
// holder as it was (block and size) and returns false; a successful one
// replaces any block the holder had. Blocks come from the large-block
// allocator (core/LargeBlocks.h): a new block reads as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/LargeBlocks.h"

class BufferHolder {
public:
  // Largest block a holder will try to allocate (1 TiB): anything larger is a
  // corrupt count, not a request the machine could satisfy.
  static constexpr int64_t MAX_BLOCK_BYTES = int64_t{1} << 40;
  // Size of one record of AllocVectors: three floats and an int.
  static constexpr int64_t VECTOR_RECORD_BYTES = 16;

  BufferHolder() = default;
  ~BufferHolder() = default;
  BufferHolder(const BufferHolder&) = delete;
  BufferHolder& operator=(const BufferHolder&) = delete;
  BufferHolder(BufferHolder&& other) noexcept
      : m_pData(std::move(other.m_pData)), m_size(std::exchange(other.m_size, 0)) {}
  BufferHolder& operator=(BufferHolder&& other) noexcept {
    m_pData = std::move(other.m_pData);
    m_size = std::exchange(other.m_size, 0);
    return *this;
  }

  // n records of 16 bytes (counts of 2^60 or more fail).
  bool AllocVectors(int64_t n);
  // 0x100000 and 0x400000 bytes.
  bool Alloc1MB();
  bool Alloc4MB();
  // n 16-bit values.
  bool AllocShorts(int64_t n);
  // n 32-bit values (counts of 2^62 or more fail).
  bool AllocInts(int64_t n);
  // n bytes.
  bool AllocBytes(int64_t n);

  // The block (null when none). All bytes are zero after allocation.
  void* Data() const { return m_pData.get(); }
  unsigned char* Bytes() const { return m_pData.get(); }
  template <class T> T* As() const { return reinterpret_cast<T*>(m_pData.get()); }
  // Size of the block in bytes (0 when none).
  int64_t SizeBytes() const { return m_size; }
  bool Empty() const { return m_pData == nullptr; }

private:
  // Allocates count * elementSize bytes; false, holder unchanged, on a bad
  // count or when memory cannot be had.
  bool Allocate(int64_t count, int64_t elementSize);

  LargeArray<unsigned char> m_pData;
  int64_t m_size = 0;
};
