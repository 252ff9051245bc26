// PerfClock: the performance counter as the frame-rate measurement reads it,
// behind an interface so that tests can drive it by hand.
#pragma once

#include <cstdint>

class PerfClock {
public:
  virtual ~PerfClock() = default;
  virtual int64_t Counter() = 0;
  // Ticks per second.
  virtual int64_t Frequency() = 0;

  // The process's steady-clock counter (platform/PerfCounter.h).
  static PerfClock& System();
};
