#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeUserInterface.h"
#include "PassResults.h"
#include "PlanReadingHooks.h"
#include "RefusedThreadStarts.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "TinyCaseTree.h"
#include "plan/AnalysisHooks.h"
#include "plan/CRZBasicFrameworkDoc.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Worker turns that count themselves and, like a pass, take the analysis
// lock to write a result the user-interface thread reads under it.
class CountingHooks : public AnalysisHooks {
public:
  CountingHooks() { m_previous = SetAnalysisHooks(this); }
  ~CountingHooks() override { SetAnalysisHooks(m_previous); }

  void WorkerTurn(CRZBasicFrameworkDoc& doc, int64_t&) override {
    {
      std::lock_guard<AnalysisMutex> lock(doc.m_analysisLock);
      ++doc.m_analyzer.m_searchStep;
    }
    if (!watchedFile.empty() && fs::exists(watchedFile)) fileSeenWhileRunning = true;
    if (std::this_thread::get_id() == mainThread) ranOnMainThread = true;
    ++turns;
    std::this_thread::sleep_for(1ms);
  }
  void ComputeLowerBorderCurve(CRZBasicFrameworkDoc&) override {}
  void ComputePreopSurface(CRZBasicFrameworkDoc&) override {}

  std::atomic<int> turns{0};
  std::atomic<bool> ranOnMainThread{false};
  std::atomic<bool> fileSeenWhileRunning{false};
  std::string watchedFile;
  const std::thread::id mainThread = std::this_thread::get_id();

private:
  AnalysisHooks* m_previous = nullptr;
};

// Worker turns that, like shape-error passes, write the results of the
// segments the document holds, under the analysis lock; none without
// segments.
class ResultWritingHooks : public AnalysisHooks {
public:
  ResultWritingHooks() { m_previous = SetAnalysisHooks(this); }
  ~ResultWritingHooks() override { SetAnalysisHooks(m_previous); }

  void WorkerTurn(CRZBasicFrameworkDoc& doc, int64_t&) override {
    {
      std::lock_guard<AnalysisMutex> lock(doc.m_analysisLock);
      if (!doc.m_segments.empty()) passresults::Write(doc);
    }
    ++turns;
    std::this_thread::sleep_for(200us);
  }
  void ComputeLowerBorderCurve(CRZBasicFrameworkDoc&) override {}
  void ComputePreopSurface(CRZBasicFrameworkDoc&) override {}

  std::atomic<int> turns{0};

private:
  AnalysisHooks* m_previous = nullptr;
};

template <class Hooks> void WaitForTurns(const Hooks& h, int n) {
  for (int i = 0; i < 2000 && h.turns.load() < n; ++i) std::this_thread::sleep_for(1ms);
}

} // namespace

// Start only when no worker exists; stop clears the run flag, joins and
// forgets the thread; a new start makes exactly one new worker. The user-
// interface thread's reads under the lock race with nothing.
TEST(AnalysisWorker, StartStopProtocol) {
  CountingHooks hooks;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  doc->StopAnalysisWorker(); // none running: nothing to do
  EXPECT_FALSE(doc->m_pWorkerThread);

  doc->StartAnalysisWorker();
  ASSERT_TRUE(doc->m_pWorkerThread);
  const std::jthread* first = doc->m_pWorkerThread.get();
  doc->StartAnalysisWorker();
  EXPECT_EQ(doc->m_pWorkerThread.get(), first);
  EXPECT_TRUE(doc->m_bWorkerRun.load());
  WaitForTurns(hooks, 3);
  for (int i = 0; i < 20; ++i) {
    std::lock_guard<AnalysisMutex> lock(doc->m_analysisLock);
    const int step = doc->m_analyzer.m_searchStep;
    std::this_thread::sleep_for(1ms);
    EXPECT_EQ(doc->m_analyzer.m_searchStep, step) << "the worker stepped while the lock was held";
  }
  doc->StopAnalysisWorker();
  EXPECT_FALSE(doc->m_pWorkerThread);
  EXPECT_FALSE(doc->m_bWorkerRun.load());
  const int after = hooks.turns.load();
  EXPECT_GE(after, 3);
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(hooks.turns.load(), after) << "the worker outlived its stop";

  doc->StartAnalysisWorker();
  WaitForTurns(hooks, after + 2);
  EXPECT_GT(hooks.turns.load(), after);
  EXPECT_FALSE(hooks.ranOnMainThread.load());
  doc.reset(); // the destructor stops the running worker
  const int final = hooks.turns.load();
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(hooks.turns.load(), final);
}

// Without installed hooks the stand-in worker waits without work and stops
// (how promptly is measured by bench/worker_stop).
TEST(AnalysisWorker, StandInStops) {
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  doc->StartAnalysisWorker();
  std::this_thread::sleep_for(5ms);
  doc->StopAnalysisWorker();
  EXPECT_FALSE(doc->m_pWorkerThread);
  EXPECT_FALSE(doc->m_bWorkerRun.load());
}

// Closing with a case: the worker is stopped before the profile is saved,
// and the profile is saved. Closing without one writes nothing.
TEST(AnalysisWorker, DestructionStopsTheWorkerThenSaves) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  CountingHooks hooks;
  const std::string profile = tree.CaseFolder() + "profile.ini";
  hooks.watchedFile = profile;
  {
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    doc->StartAnalysisWorker();
    WaitForTurns(hooks, 2);
  }
  EXPECT_FALSE(fs::exists(profile)) << "no case, no profile";
  {
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
    doc->StartAnalysisWorker();
    WaitForTurns(hooks, hooks.turns.load() + 3);
    doc->m_bCaseReady = false; // as while the fibula view draws: still a loaded case
  }
  EXPECT_TRUE(fs::exists(profile));
  EXPECT_FALSE(hooks.fileSeenWhileRunning.load());
}

// A worker the system refuses to start leaves no thread and its run flag
// cleared; the next start, once threads can start, makes one.
TEST(AnalysisWorker, WorkerThatCannotStartLeavesItsFlagCleared) {
  CountingHooks hooks;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  {
    RefusedThreadStarts refused;
    doc->StartAnalysisWorker();
  }
  EXPECT_FALSE(doc->m_pWorkerThread);
  EXPECT_FALSE(doc->m_bWorkerRun.load());
  doc->StartAnalysisWorker();
  EXPECT_TRUE(doc->m_pWorkerThread);
  EXPECT_TRUE(doc->m_bWorkerRun.load());
}

// Stopping the worker while holding the analysis lock would wait for ever
// (the worker may be waiting for the lock): it is refused, in every build,
// with the run flag cleared; a stop after the release joins the worker.
TEST(AnalysisWorker, StopWhileHoldingTheLockIsRefused) {
  CountingHooks hooks;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  doc->StartAnalysisWorker();
  WaitForTurns(hooks, 2);
  {
    std::lock_guard<AnalysisMutex> lock(doc->m_analysisLock);
    EXPECT_FALSE(doc->StopAnalysisWorker());
    EXPECT_FALSE(doc->m_bWorkerRun.load());
    EXPECT_TRUE(doc->m_pWorkerThread);
  }
  EXPECT_TRUE(doc->StopAnalysisWorker());
  EXPECT_FALSE(doc->m_pWorkerThread);
}

// A stop made while holding the lock leaves the worker to end by itself. A
// start after it, still under the lock (the worker may be waiting for it) or
// after the release once the worker has ended, gives one running worker
// again, which a later stop joins; meanwhile none counts as running.
TEST(AnalysisWorker, StartAfterAStopUnderTheLockRunsTheWorkerAgain) {
  CountingHooks hooks;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  doc->StartAnalysisWorker();
  WaitForTurns(hooks, 2);
  for (const bool startUnderTheLock : {true, false}) {
    {
      std::lock_guard<AnalysisMutex> lock(doc->m_analysisLock);
      EXPECT_FALSE(doc->StopAnalysisWorker());
      EXPECT_FALSE(doc->IsAnalysisWorkerRunning());
      if (startUnderTheLock) doc->StartAnalysisWorker();
    }
    if (!startUnderTheLock) {
      // Let the worker see the cleared flag and end.
      int seen = -1;
      for (int i = 0; i < 200 && hooks.turns.load() != seen; ++i) {
        seen = hooks.turns.load();
        std::this_thread::sleep_for(10ms);
      }
      EXPECT_FALSE(doc->IsAnalysisWorkerRunning());
      doc->StartAnalysisWorker();
    }
    EXPECT_TRUE(doc->IsAnalysisWorkerRunning()) << startUnderTheLock;
    const int before = hooks.turns.load();
    WaitForTurns(hooks, before + 3);
    EXPECT_GE(hooks.turns.load(), before + 3) << "no worker runs after the start, " << startUnderTheLock;
  }
  EXPECT_TRUE(doc->StopAnalysisWorker());
  EXPECT_FALSE(doc->m_pWorkerThread);
  const int after = hooks.turns.load();
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(hooks.turns.load(), after) << "a worker outlived the stop";
}

// A profile with two segments is loaded (its placement starts the worker)
// and edits are committed and saved while the worker reads the plan; the
// main view's flag is read meanwhile. Run under ThreadSanitizer.
TEST(AnalysisWorker, ProfileLoadAndCommitsWhileTheWorkerRuns) {
  TinyCaseTree tree;
  FakeUserInterface ui;
  PlanReadingHooks hooks;
  {
    auto doc = std::make_unique<CRZBasicFrameworkDoc>();
    ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
    CRZBasicFrameworkDoc& d = *doc;
    std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
    d.m_segmentCount = 2;
    d.m_mandibleRefPoints[0] = {0, 0, 0};
    d.m_mandibleRefPoints[1] = {0.1f, 0, 0};
    d.m_mandibleRefPoints[2] = {0.2f, 0, 0};
    d.m_mandibleRefPointCount = 3;
    ASSERT_TRUE(d.ArrangeSegments());
    ASSERT_TRUE(d.UpdateSegmentPlacement());
    d.CommitPlanStep();
  }
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  ASSERT_TRUE(doc->LoadCase(tree.RawPath(), false));
  CRZBasicFrameworkDoc& d = *doc;
  ASSERT_EQ(d.m_segments.size(), 2u);
  ASSERT_TRUE(d.m_pWorkerThread);
  for (int step = 0; step < 5; ++step) {
    {
      std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
      d.m_segments[1].m_endPlanes[1].m_matrix.m_val[3] = 0.002f * static_cast<float>(step);
      ASSERT_TRUE(d.UpdateSegmentPlacement());
      d.CommitPlanStep();
    }
    if (d.m_bErrorVolumeChanged) d.m_bErrorVolumeChanged = false;
    WaitForTurns(hooks, hooks.turns.load() + 1);
  }
  EXPECT_GT(hooks.turns.load(), 0);
  EXPECT_EQ(d.m_historyIndex, 5);
  EXPECT_TRUE(ui.messages.empty());
}

// The segments are reset while the worker writes their results: by
// Initialize's reset under the lock, and by a profile read that drops them
// (it takes the lock itself). Right after either nothing of the results is
// left, and ThreadSanitizer finds no race with the passes.
TEST(AnalysisWorker, SegmentResetsEmptyTheResultsThePassesWrite) {
  FakeUserInterface ui;
  TempDir dir;
  const std::string dropping = dir.Path() + "/profile.ini";
  WriteText(dropping, "[SEGMENT]\r\nseg_num=2\r\n");
  ResultWritingHooks hooks;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  CRZBasicFrameworkDoc& d = *doc;
  d.StartAnalysisWorker();
  for (int round = 0; round < 6; ++round) {
    {
      std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
      d.m_segments.assign(2, FibulaSegment(&d));
      d.m_segmentCount = 2;
      d.m_bSegmentsArranged = true;
    }
    WaitForTurns(hooks, hooks.turns.load() + 2);
    const bool byProfile = round % 2 == 1;
    const std::string name = byProfile ? "a profile read" : "Initialize's reset";
    {
      std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
      ASSERT_GT(d.m_analyzer.m_scan.m_meanError, 0.0f) << "no pass wrote results before " << name;
      if (!byProfile) {
        d.ResetSegments();
        passresults::ExpectNone(d, name);
      }
    }
    if (byProfile) {
      ASSERT_TRUE(d.ReadProfile(dropping));
      // Without segments the passes that follow write nothing.
      std::lock_guard<AnalysisMutex> lock(d.m_analysisLock);
      ASSERT_TRUE(d.m_segments.empty());
      passresults::ExpectNone(d, name);
    }
  }
  d.StopAnalysisWorker();
  EXPECT_TRUE(ui.messages.empty());
}

// A message raised while the analysis lock is held waits for the release;
// raised without the lock it shows at once. Messages keep their order.
TEST(AnalysisMutex, MessagesUnderTheLockWaitForTheRelease) {
  FakeUserInterface ui;
  auto doc = std::make_unique<CRZBasicFrameworkDoc>();
  doc->ShowMessage("now");
  EXPECT_EQ(ui.messages, std::vector<std::string>{"now"});
  EXPECT_FALSE(doc->m_analysisLock.HeldByThisThread());
  {
    std::unique_lock<AnalysisMutex> lock(doc->m_analysisLock);
    EXPECT_TRUE(doc->m_analysisLock.HeldByThisThread());
    bool heldElsewhere = true;
    std::thread([&] { heldElsewhere = doc->m_analysisLock.HeldByThisThread(); }).join();
    EXPECT_FALSE(heldElsewhere);
    doc->ShowMessage("first");
    doc->ShowMessage("second");
    EXPECT_EQ(ui.messages.size(), 1u);
  }
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"now", "first", "second"}));
  EXPECT_FALSE(doc->m_analysisLock.HeldByThisThread());
  { std::lock_guard<AnalysisMutex> lock(doc->m_analysisLock); }
  EXPECT_EQ(ui.messages.size(), 3u) << "a message is shown once";
}
