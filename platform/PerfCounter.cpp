/*
 * Ticks are steady-clock nanoseconds, so the frequency is fixed at 1e9 per second.
 */
#include "platform/PerfCounter.h"

#include <chrono>

namespace platform {

int64_t PerfCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t PerfFrequency() { return 1000000000; }

} // namespace platform
