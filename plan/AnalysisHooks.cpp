#include "plan/AnalysisHooks.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Without the analysis there is nothing to run; the worker only waits for
// its stop, without spinning a core.
class StandInAnalysis : public AnalysisHooks {
public:
  void WorkerTurn(CRZBasicFrameworkDoc&, int64_t&) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  void ComputeLowerBorderCurve(CRZBasicFrameworkDoc&) override {}
  void ComputePreopSurface(CRZBasicFrameworkDoc&) override {}
};

StandInAnalysis g_standIn;
std::atomic<AnalysisHooks*> g_hooks{nullptr};

} // namespace

AnalysisHooks& Analysis() {
  AnalysisHooks* h = g_hooks.load(std::memory_order_acquire);
  return h ? *h : g_standIn;
}

AnalysisHooks* SetAnalysisHooks(AnalysisHooks* hooks) { return g_hooks.exchange(hooks, std::memory_order_acq_rel); }
