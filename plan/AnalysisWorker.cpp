#include "plan/AnalysisWorker.h"

#include <cstdint>
#include <mutex>

#include "plan/AnalysisHooks.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/PerfCounter.h"

int AnalysisThreadProc(CRZBasicFrameworkDoc* doc) {
  int64_t stamp = platform::PerfCounter();
  for (;;) {
    while (doc->m_bWorkerRun.load()) Analysis().WorkerTurn(*doc, stamp);
    // A start after a stop that could not join sets the flag again: look at
    // it once more under the lock that start takes before ending.
    std::lock_guard<std::mutex> lock(doc->m_workerEndLock);
    if (!doc->m_bWorkerRun.load()) {
      doc->m_bWorkerEnded = true;
      return 0;
    }
  }
}
