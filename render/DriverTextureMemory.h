// DriverTextureMemory: has the memory that the OpenGL driver is about to
// take for one large texture faulted in beforehand, in huge pages and on all
// cores, instead of page by page by the driver.
//
// The software rasteriser keeps each texture in a block from the C heap of
// the uploading thread and clears it on that thread before it copies the
// texels in. On the virtual machines the program runs on, the first write to
// each fresh 4 KiB page costs tens of microseconds: the volume textures of a
// case (a few hundred MB) took most of a second in page faults alone. While
// an instance lives, large heap blocks of the calling thread come from its
// heap rather than from fresh mappings, and memory freed there stays; the
// constructor takes a block of the given size, advises it for transparent
// huge pages, touches its pages on all cores and frees it again, so that the
// driver's block is carved from memory that is already in place. The
// destructor lets large blocks be mapped again and freed heap memory go
// back to the system.
//
// Used on the GL thread around one texture upload; nothing else should
// allocate on that thread meanwhile. Where the C library works differently,
// the upload is only as slow as it was, never different.
#pragma once

#include <cstddef>

class DriverTextureMemory {
public:
  // bytes: what the driver will allocate for the texture (its texel count
  // times the bytes of a stored texel); a little more is prepared.
  explicit DriverTextureMemory(size_t bytes);
  ~DriverTextureMemory();
  DriverTextureMemory(const DriverTextureMemory&) = delete;
  DriverTextureMemory& operator=(const DriverTextureMemory&) = delete;
};
