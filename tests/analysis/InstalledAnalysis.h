// The real analysis installed for one test (its worker runs the real
// passes); the hooks installed before are put back when the test ends.
#pragma once

#include "analysis/AnalysisEngine.h"
#include "plan/AnalysisHooks.h"

struct InstalledAnalysis {
  AnalysisEngine engine;
  AnalysisHooks* previous = SetAnalysisHooks(&engine);
  InstalledAnalysis() = default;
  InstalledAnalysis(const InstalledAnalysis&) = delete;
  InstalledAnalysis& operator=(const InstalledAnalysis&) = delete;
  ~InstalledAnalysis() { SetAnalysisHooks(previous); }
};
