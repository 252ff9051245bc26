// AnalysisHooks: the entry points of the shape analysis that the plan must
// trigger without depending on the analysis module: one turn of the analysis
// worker's loop, and the two Step1 recomputations that the profile reader
// runs on the user-interface thread. The analysis module installs its
// implementation once at start-up (before any document exists); tests may
// install their own for their lifetime.
//
// Until something is installed, a stand-in answers: its worker turn only
// sleeps briefly (no pass runs) and the recomputations do nothing.
#pragma once

#include <cstdint>

class CRZBasicFrameworkDoc;

class AnalysisHooks {
public:
  virtual ~AnalysisHooks() = default;

  // One iteration of the worker loop, on the worker thread, while the
  // document's m_bWorkerRun is set: tests the document's flags without the
  // analysis lock and runs at most one pass under it. stamp is the worker's
  // time stamp (performance-counter ticks), taken before the first turn and
  // kept between turns. Must return promptly once m_bWorkerRun is cleared.
  virtual void WorkerTurn(CRZBasicFrameworkDoc& doc, int64_t& stamp) = 0;

  // Lower-border curve and pre-operative partial surface, on the
  // user-interface thread; the caller holds the analysis lock.
  virtual void ComputeLowerBorderCurve(CRZBasicFrameworkDoc& doc) = 0;
  virtual void ComputePreopSurface(CRZBasicFrameworkDoc& doc) = 0;
};

// The installed hooks (never null: the stand-in when none is). Safe to call
// from any thread.
AnalysisHooks& Analysis();
// Installs hooks (not owned; nullptr restores the stand-in) and returns the
// previous ones. Install before any worker runs.
AnalysisHooks* SetAnalysisHooks(AnalysisHooks* hooks);
