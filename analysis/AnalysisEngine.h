// AnalysisEngine: the shape analysis as the plan reaches it (AnalysisHooks):
// the worker's loop body with the performance counter and the real passes,
// and the two Step1 recomputations. InstallAnalysis puts one process-wide
// engine in place; the program does so at start-up.
#pragma once

#include <cstdint>

#include "plan/AnalysisHooks.h"

class AnalysisEngine : public AnalysisHooks {
public:
  // One turn (AnalysisWorkerTurn); a turn that ran no pass sleeps a
  // millisecond, so that the waiting worker does not spin a core.
  void WorkerTurn(CRZBasicFrameworkDoc& doc, int64_t& stamp) override;
  void ComputeLowerBorderCurve(CRZBasicFrameworkDoc& doc) override;
  void ComputePreopSurface(CRZBasicFrameworkDoc& doc) override;
};

// Installs the process-wide engine (before any document exists).
void InstallAnalysis();
