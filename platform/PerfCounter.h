// The high-resolution performance counter the timing code reads: a tick
// count and its frequency in ticks per second. Backed by the steady clock.
#pragma once

#include <cstdint>

namespace platform {

int64_t PerfCounter();
int64_t PerfFrequency();

} // namespace platform
