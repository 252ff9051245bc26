#include "plan/AnalysisWorker.h"

#include <cstdint>

#include "plan/AnalysisHooks.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/PerfCounter.h"

int AnalysisThreadProc(CRZBasicFrameworkDoc* doc) {
  int64_t stamp = platform::PerfCounter();
  while (doc->m_bWorkerRun.load()) Analysis().WorkerTurn(*doc, stamp);
  return 0;
}
