/*
 * Implements the holder's allocators. Each public one fixes an element size and passes through
 * Allocate, which checks the count against MAX_BLOCK_BYTES before multiplying, so the byte count
 * never overflows.
 */
#include "core/BufferHolder.h"

#include <new>

bool BufferHolder::Allocate(int64_t count, int64_t elementSize) {
  if (count < 0 || elementSize <= 0) return false;
  // Dividing rather than multiplying keeps the check itself from overflowing: with 16-byte
  // records, any count above 2^36 fails.
  if (count > MAX_BLOCK_BYTES / elementSize) return false;
  const int64_t bytes = count * elementSize;
  try {
    // At least one byte, so that a zero count still yields a block the
    // caller can test for.
    m_pData = MakeLargeArray<unsigned char>(static_cast<size_t>(bytes > 0 ? bytes : 1));
    m_size = bytes;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool BufferHolder::AllocVectors(int64_t n) {
  if (n >= (int64_t{1} << 60)) return false;
  return Allocate(n, VECTOR_RECORD_BYTES);
}

bool BufferHolder::Alloc1MB() { return Allocate(0x100000, 1); }

bool BufferHolder::Alloc4MB() { return Allocate(0x400000, 1); }

bool BufferHolder::AllocShorts(int64_t n) { return Allocate(n, 2); }

bool BufferHolder::AllocInts(int64_t n) {
  if (n >= (int64_t{1} << 62)) return false;
  return Allocate(n, 4);
}

bool BufferHolder::AllocBytes(int64_t n) { return Allocate(n, 1); }
