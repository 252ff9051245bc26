#include "analysis/AnalysisEngine.h"

#include <chrono>
#include <thread>

#include "analysis/AnalysisWorkerTurn.h"
#include "analysis/LowerBorderCurve.h"
#include "analysis/PreopSurface.h"
#include "analysis/ShapeError.h"
#include "platform/PerfCounter.h"

void AnalysisEngine::WorkerTurn(CRZBasicFrameworkDoc& doc, int64_t& stamp) {
  static const WorkerPasses passes{[](CRZBasicFrameworkDoc& d) { ::ComputePreopSurface(d); },
                                   [](CRZBasicFrameworkDoc& d) { ::ComputeShapeError(d); }};
  const WorkerTurnResult r = RunWorkerTurn(doc, stamp, &platform::PerfCounter, passes);
  // Nothing can happen before the 100 ms since the last check are over, so
  // an idle worker sleeps until then instead of waking every few
  // milliseconds: each wake-up costs, and on a busy machine several times
  // more. The longest sleep bounds how late a stop (the frame waits for it)
  // and a switched-on analysis are seen.
  constexpr int64_t kLongestSleepMs = 20;
  if (r == WorkerTurnResult::Idle || r == WorkerTurnResult::NoShapeError)
    std::this_thread::sleep_for(
        std::chrono::milliseconds(MsUntilNextTurn(doc, stamp, platform::PerfCounter(), kLongestSleepMs)));
}

void AnalysisEngine::ComputeLowerBorderCurve(CRZBasicFrameworkDoc& doc) { ::ComputeLowerBorderCurve(doc); }

void AnalysisEngine::ComputePreopSurface(CRZBasicFrameworkDoc& doc) { ::ComputePreopSurface(doc); }

void InstallAnalysis() {
  static AnalysisEngine engine;
  SetAnalysisHooks(&engine);
}
