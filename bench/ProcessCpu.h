// CPU time of the whole process, every thread counted, for benchmarks whose
// work runs on many threads: on a busy shared machine the wall time of a
// parallel step says little, the CPU time it took in all still says how much
// work it was.
#pragma once

#include <sys/resource.h>

// Seconds of user and system time of all threads so far.
inline double ProcessCpuSeconds() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}
