// The process's peak resident memory, for benchmarks that report what a load
// costs in memory.
#pragma once

#include <sys/resource.h>

// Bytes (the kernel counts in KiB).
inline double PeakRssBytes() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) * 1024.0;
}
