// One turn of the analysis worker's loop: tests the document's flags without
// the analysis lock and runs at most one pass under it, at most one per
// 100 ms: the pre-operative partial surface when the lower-border plane is
// marked dirty (and then the time stamp is kept, so that a pending shape
// error follows at once), otherwise the shape error while a refresh is
// requested and the plane is not being adjusted (and the stamp is renewed
// whether or not it ran).
//
// The clock and the passes are parameters so that the loop can be driven by
// tests; AnalysisEngine runs it with the performance counter and the real
// passes.
#pragma once

#include <cstdint>
#include <functional>

class CRZBasicFrameworkDoc;

// What a turn did.
enum class WorkerTurnResult {
  Idle,         // too early, or a condition does not hold: nothing, stamp kept
  Surface,      // the partial surface ran; stamp kept
  ShapeError,   // the shape error ran; stamp renewed
  NoShapeError, // it was time but no shape error was wanted; stamp renewed
};

// The passes a turn may run, each called with the analysis lock held.
struct WorkerPasses {
  std::function<void(CRZBasicFrameworkDoc&)> surface;
  std::function<void(CRZBasicFrameworkDoc&)> shapeError;
};

// Whether the worker answers a refresh request with a shape-error pass at
// all: it runs none while the analysis is off or the lower-border plane is
// undefined or being adjusted, so a request then waits for nothing.
bool WorkerAnalysesEdits(const CRZBasicFrameworkDoc& doc);

// stamp: the worker's time stamp (counter ticks); now: the counter. After a
// shape-error pass the document's m_lastPassStartTime holds the counter
// value read, under the lock, just before that pass began: a refresh request
// whose edit is older than it has been analysed.
WorkerTurnResult RunWorkerTurn(CRZBasicFrameworkDoc& doc, int64_t& stamp, const std::function<int64_t()>& now,
                               const WorkerPasses& passes);

// How long (ms, at least 1) an idle worker may wait before its next turn
// can do anything: until the 100 ms since `stamp` are over, and at most
// `longestMs`, which is also the wait while they are over but a condition
// does not hold (the analysis off, no plane, no case): nothing then changes
// but by the user, who does not notice a wait of that length.
int64_t MsUntilNextTurn(const CRZBasicFrameworkDoc& doc, int64_t stamp, int64_t now, int64_t longestMs);
