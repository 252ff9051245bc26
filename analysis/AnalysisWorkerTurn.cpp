/*
 * Decides each worker turn from atomic document flags read without the lock, and takes
 * m_analysisLock only around the pass it runs; MsUntilNextTurn converts ticks to milliseconds the
 * same way, so an idle worker wakes in time for the next turn that can act.
 */
#include "analysis/AnalysisWorkerTurn.h"

#include <algorithm>
#include <mutex>

#include "plan/CRZBasicFrameworkDoc.h"

namespace {
constexpr int64_t kPassIntervalMs = 100;
}

bool WorkerAnalysesEdits(const CRZBasicFrameworkDoc& doc) {
  const MandiblePlane& plane = doc.m_mandiblePlane;
  return doc.m_bShapeErrorEnabled.load() && plane.m_bDefined.load() && !plane.m_bAdjusting.load();
}

WorkerTurnResult RunWorkerTurn(CRZBasicFrameworkDoc& doc, int64_t& stamp, const std::function<int64_t()>& now,
                               const WorkerPasses& passes) {
  // m_perfFrequency is in ticks per second, so a frequency below 1000 divides to 0 and is treated
  // as having no clock.
  const int64_t ticksPerMs = doc.m_perfFrequency.load() / 1000;
  if (ticksPerMs <= 0 || stamp == 0) return WorkerTurnResult::Idle; // no time to measure yet
  const int64_t elapsed = (now() - stamp) / ticksPerMs;
  MandiblePlane& plane = doc.m_mandiblePlane;
  if (elapsed <= kPassIntervalMs || !doc.m_bCaseReady.load() || !plane.m_bDefined.load() ||
      !doc.m_bShapeErrorEnabled.load())
    return WorkerTurnResult::Idle;

  if (plane.m_bDirty.load()) {
    std::lock_guard<AnalysisMutex> lock(doc.m_analysisLock);
    // Taken before the pass: a change marked while it runs asks for another.
    plane.m_bDirty.exchange(false);
    passes.surface(doc);
    return WorkerTurnResult::Surface;
  }

  WorkerTurnResult result = WorkerTurnResult::NoShapeError;
  if (doc.m_bErrorRefreshPending.load() && WorkerAnalysesEdits(doc)) {
    std::lock_guard<AnalysisMutex> lock(doc.m_analysisLock);
    const int64_t start = now();
    passes.shapeError(doc);
    // The start time is stored only after the pass, so an edit made while the pass runs is still
    // newer than it and is analysed again.
    doc.m_lastPassStartTime.store(start);
    result = WorkerTurnResult::ShapeError;
  }
  stamp = now();
  return result;
}

int64_t MsUntilNextTurn(const CRZBasicFrameworkDoc& doc, int64_t stamp, int64_t now, int64_t longestMs) {
  const int64_t ticksPerMs = doc.m_perfFrequency.load() / 1000;
  if (ticksPerMs <= 0 || stamp == 0) return longestMs;
  // A turn acts once more than kPassIntervalMs whole milliseconds are over.
  const int64_t left = kPassIntervalMs + 1 - (now - stamp) / ticksPerMs;
  return left > 0 ? std::min(left, longestMs) : longestMs;
}
