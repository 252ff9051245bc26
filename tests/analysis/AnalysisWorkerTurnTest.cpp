// The worker's loop body driven by a scripted clock (1 tick = 1 ms) and fake
// passes; the start, stop and join of a worker whose pass blocks; and a live
// worker with the real passes on the bar case while the user-interface
// thread edits, flips flags and reads (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "BarCase.h"
#include "analysis/InstalledAnalysis.h"
#include "analysis/AnalysisWorkerTurn.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/PerfCounter.h"

using namespace std::chrono_literals;

namespace {

struct Script {
  int64_t now = 1000;
  int surfaces = 0;
  int errors = 0;
  bool lockHeld = true;
  WorkerPasses passes;
  explicit Script() {
    passes.surface = [this](CRZBasicFrameworkDoc& d) {
      ++surfaces;
      lockHeld = lockHeld && d.m_analysisLock.HeldByThisThread();
    };
    passes.shapeError = [this](CRZBasicFrameworkDoc& d) {
      ++errors;
      lockHeld = lockHeld && d.m_analysisLock.HeldByThisThread();
    };
  }
  WorkerTurnResult Turn(CRZBasicFrameworkDoc& d, int64_t& stamp) {
    return RunWorkerTurn(
        d, stamp, [this] { return now; }, passes);
  }
};

void ReadyForPasses(CRZBasicFrameworkDoc& d) {
  d.m_perfFrequency = 1000; // one tick per millisecond
  d.m_bCaseReady = true;
  d.m_mandiblePlane.m_bDefined = true;
  d.m_bShapeErrorEnabled = true;
  d.m_bErrorRefreshPending = true;
}

} // namespace

TEST(WorkerTurn, PacingDirtyFirstAndConditions) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  CRZBasicFrameworkDoc& d = *doc;
  ReadyForPasses(d);
  Script s;
  int64_t stamp = 1000;

  // 100 ms is not enough; 101 gives a pass and renews the stamp.
  s.now = 1100;
  EXPECT_EQ(s.Turn(d, stamp), WorkerTurnResult::Idle);
  EXPECT_EQ(stamp, 1000);
  s.now = 1101;
  EXPECT_EQ(s.Turn(d, stamp), WorkerTurnResult::ShapeError);
  EXPECT_EQ(stamp, 1101);
  EXPECT_EQ(d.m_lastPassStartTime.load(), 1101);
  EXPECT_EQ(s.errors, 1);

  // A dirty plane goes first, keeps the stamp, and the shape error follows
  // at the next turn.
  d.m_mandiblePlane.m_bDirty = true;
  s.now = 1300;
  EXPECT_EQ(s.Turn(d, stamp), WorkerTurnResult::Surface);
  EXPECT_FALSE(d.m_mandiblePlane.m_bDirty.load());
  EXPECT_EQ(stamp, 1101);
  EXPECT_EQ(s.Turn(d, stamp), WorkerTurnResult::ShapeError);
  EXPECT_EQ(stamp, 1300);

  // While the plane is adjusted no shape error runs, but the stamp is
  // renewed; a dirty plane still gets its surface.
  d.m_mandiblePlane.m_bAdjusting = true;
  s.now = 1500;
  EXPECT_EQ(s.Turn(d, stamp), WorkerTurnResult::NoShapeError);
  EXPECT_EQ(stamp, 1500);
  d.m_mandiblePlane.m_bDirty = true;
  s.now = 1700;
  EXPECT_EQ(s.Turn(d, stamp), WorkerTurnResult::Surface);
  d.m_mandiblePlane.m_bAdjusting = false;

  // No request: nothing runs, the stamp is renewed.
  d.m_bErrorRefreshPending = false;
  s.now = 1900;
  EXPECT_EQ(s.Turn(d, stamp), WorkerTurnResult::NoShapeError);
  d.m_bErrorRefreshPending = true;

  // Shape error off, case not ready, plane undefined, a zero stamp or no
  // frequency: nothing at all, and a dirty mark waits.
  d.m_mandiblePlane.m_bDirty = true;
  s.now = 5000;
  for (int c = 0; c < 5; ++c) {
    int64_t st = c == 3 ? 0 : stamp;
    d.m_bShapeErrorEnabled = c != 0;
    d.m_bCaseReady = c != 1;
    d.m_mandiblePlane.m_bDefined = c != 2;
    d.m_perfFrequency = c == 4 ? 999 : 1000;
    EXPECT_EQ(s.Turn(d, st), WorkerTurnResult::Idle) << c;
  }
  ReadyForPasses(d);
  EXPECT_TRUE(d.m_mandiblePlane.m_bDirty.load());
  EXPECT_EQ(s.Turn(d, stamp), WorkerTurnResult::Surface);
  EXPECT_EQ(s.surfaces, 3);
  EXPECT_EQ(s.errors, 2);
  EXPECT_TRUE(s.lockHeld);
}

// An idle worker sleeps until its next turn can act, at most the longest
// sleep: waking then, the turn runs its pass, never a turn too early; and it
// does not wake every few milliseconds meanwhile.
TEST(WorkerTurn, AnIdleWorkerSleepsUntilTheNextTurnCanAct) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  CRZBasicFrameworkDoc& d = *doc;
  ReadyForPasses(d);
  const struct {
    int64_t elapsed;
    int64_t sleep;
  } cases[] = {{0, 20}, {50, 20}, {81, 20}, {82, 19}, {95, 6}, {100, 1}, {101, 20}, {5000, 20}};
  for (const auto& c : cases) {
    Script s;
    int64_t stamp = 1000;
    s.now = stamp + c.elapsed;
    EXPECT_EQ(MsUntilNextTurn(d, stamp, s.now, 20), c.sleep) << c.elapsed;
    // Woken after that sleep (the turn at elapsed 101 and later acts at once).
    if (c.elapsed <= 100) {
      s.now += c.sleep;
      const bool due = c.elapsed + c.sleep > 100;
      EXPECT_EQ(s.Turn(d, stamp), due ? WorkerTurnResult::ShapeError : WorkerTurnResult::Idle) << c.elapsed;
    }
  }
  // With no time to measure yet, the longest sleep.
  EXPECT_EQ(MsUntilNextTurn(d, 0, 5000, 20), 20);
  d.m_perfFrequency = 999;
  EXPECT_EQ(MsUntilNextTurn(d, 1000, 1050, 20), 20);
}

namespace {

// Hooks whose worker turn runs the real loop body with a shape-error pass
// that blocks until released.
class BlockingHooks : public AnalysisHooks {
public:
  BlockingHooks() { m_previous = SetAnalysisHooks(this); }
  ~BlockingHooks() override { SetAnalysisHooks(m_previous); }
  void WorkerTurn(CRZBasicFrameworkDoc& doc, int64_t& stamp) override {
    WorkerPasses passes;
    passes.surface = [](CRZBasicFrameworkDoc&) {};
    passes.shapeError = [this](CRZBasicFrameworkDoc&) {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_inPass = true;
      m_changed.notify_all();
      m_changed.wait(lock, [this] { return m_release; });
      m_inPass = false;
      ++m_passes;
    };
    if (RunWorkerTurn(doc, stamp, &platform::PerfCounter, passes) == WorkerTurnResult::Idle)
      std::this_thread::sleep_for(1ms);
  }
  void ComputeLowerBorderCurve(CRZBasicFrameworkDoc&) override {}
  void ComputePreopSurface(CRZBasicFrameworkDoc&) override {}

  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_inPass = false;
  bool m_release = false;
  int m_passes = 0;

private:
  AnalysisHooks* m_previous = nullptr;
};

} // namespace

// A stop during a pass waits for the pass to complete, holding no lock; the
// worker is then gone and a new start makes exactly one new worker.
TEST(AnalysisWorker, StopWaitsForTheBlockedPass) {
  BlockingHooks hooks;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  CRZBasicFrameworkDoc& d = *doc;
  ReadyForPasses(d);
  d.m_perfFrequency = platform::PerfFrequency();
  d.StartAnalysisWorker();
  {
    std::unique_lock<std::mutex> lock(hooks.m_mutex);
    hooks.m_changed.wait(lock, [&] { return hooks.m_inPass; });
  }
  EXPECT_FALSE(d.m_analysisLock.try_lock()) << "the pass holds the analysis lock";
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    d.StopAnalysisWorker();
    stopped = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(stopped.load()) << "the stop returned while a pass was running";
  {
    std::lock_guard<std::mutex> lock(hooks.m_mutex);
    hooks.m_release = true;
  }
  hooks.m_changed.notify_all();
  stopper.join();
  EXPECT_TRUE(stopped.load());
  EXPECT_FALSE(d.m_pWorkerThread);
  EXPECT_FALSE(d.m_bWorkerRun.load());
  {
    std::lock_guard<std::mutex> lock(hooks.m_mutex);
    EXPECT_EQ(hooks.m_passes, 1);
  }
  d.StartAnalysisWorker();
  EXPECT_TRUE(d.m_pWorkerThread);
  doc.reset(); // the destructor stops it
}

// The real passes on a live worker while the user-interface thread edits
// the plan and reads the results under the lock and flips the flags without
// it. Every edit is followed by a pass that saw it.
TEST(AnalysisWorker, LiveWorkerWithRealPasses) {
  InstalledAnalysis installed;
  AnalysisEngine& engine = installed.engine;
  auto doc = barcase::MakeBarDocument();
  CRZBasicFrameworkDoc& d = *doc;
  {
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    engine.ComputePreopSurface(d);
  }
  d.m_bCaseReady = true;
  d.m_bShapeErrorEnabled = true;
  d.StartAnalysisWorker();
  float meanSeen = -1.0f;
  for (int edit = 0; edit < 6; ++edit) {
    {
      std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
      barcase::ShiftSegment(d, 1, edit % 2 == 0 ? -2.0f : 0.0f);
      if (edit == 3) d.m_mandiblePlane.m_bDirty = true;
      d.m_lastEditTime = platform::PerfCounter();
      d.m_bErrorRefreshPending = true;
    }
    d.m_mandiblePlane.m_bAdjusting = edit == 1;
    d.m_bShapeErrorEnabled = edit != 2;
    d.m_mandiblePlane.m_bAdjusting = false;
    d.m_bShapeErrorEnabled = true;
    // Wait (bounded by iterations, not time) for a pass that saw the edit.
    for (int i = 0; i < 20000 && d.m_lastPassStartTime.load() <= d.m_lastEditTime.load(); ++i) {
      std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
      meanSeen = d.m_analyzer.m_scan.m_meanError + d.m_segmentScans[1].m_meanError;
      (void)d.m_bErrorVolumeChanged.load();
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_GT(d.m_lastPassStartTime.load(), d.m_lastEditTime.load()) << "edit " << edit << " was never analysed";
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    EXPECT_EQ(d.m_segmentScans[1].m_meanError, edit % 2 == 0 ? 2.0f : 0.0f) << edit;
  }
  EXPECT_GE(meanSeen, 0.0f);
  d.StopAnalysisWorker();
  EXPECT_TRUE(d.m_bErrorVolumeChanged.load());
  doc.reset();
}
