/*
 * Backs PerfClock::System() with one process-wide instance that reads the platform's counter and
 * its frequency.
 */
#include "app/PerfClock.h"

#include "platform/PerfCounter.h"

namespace {

class SystemPerfClock final : public PerfClock {
public:
  int64_t Counter() override { return platform::PerfCounter(); }
  int64_t Frequency() override { return platform::PerfFrequency(); }
};

} // namespace

PerfClock& PerfClock::System() {
  static SystemPerfClock clock;
  return clock;
}
