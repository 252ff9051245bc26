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
  // Passes are at least 100 ms apart: a few milliseconds of sleep between
  // checks keep an idle worker from waking a thousand times a second, at no
  // cost to when a pass starts.
  if (r == WorkerTurnResult::Idle || r == WorkerTurnResult::NoShapeError)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void AnalysisEngine::ComputeLowerBorderCurve(CRZBasicFrameworkDoc& doc) { ::ComputeLowerBorderCurve(doc); }

void AnalysisEngine::ComputePreopSurface(CRZBasicFrameworkDoc& doc) { ::ComputePreopSurface(doc); }

void InstallAnalysis() {
  static AnalysisEngine engine;
  SetAnalysisHooks(&engine);
}
