#include "app/MainViewFrameProtocol.h"

#include <algorithm>

#include "app/AppIds.h"
#include "app/FrameDocument.h"
#include "app/PerfClock.h"

namespace {

// The main view has a turn on each tick of its timer at most (the ticks of
// both views fall due together and the fibula view takes its turn in the
// same pass), so frames drawn closer than a tick period are timer jitter.
constexpr double kMaxFrameRate = 1000.0 / TIMER_PERIOD_MS;
// The drawn frames of a run are counted over about this much of its end:
// long enough to even out the jitter of single frames, short enough to follow
// a change of speed.
constexpr double kRateWindowSeconds = 0.5;

} // namespace

void MainViewFrameProtocol::MeasureTurn() {
  m_currentCount = m_clock.Counter();
  // The first turn has no previous stamp and no frequency yet: its rate
  // reads 0. Two stamps without time between them would divide by zero; the
  // last rate then stays.
  const int64_t ticks = m_currentCount - m_previousCount;
  if (m_counterFrequency <= 0) {
    m_doc.SetFrameRate(0.0f);
  } else if (m_bHasStamp && ticks > 0) {
    const double seconds = static_cast<double>(ticks) / static_cast<double>(m_counterFrequency);
    m_doc.SetFrameRate(static_cast<float>(1000.0 / (seconds * 1000.0)));
  }
  m_previousCount = m_currentCount;
  m_bHasStamp = true;
  m_runStamps.clear();
  m_bFrameRatePublished = false;
}

void MainViewFrameProtocol::MeasureFrame(bool drew) {
  m_currentCount = m_clock.Counter();
  m_previousCount = m_currentCount;
  m_bHasStamp = true;
  if (!drew) {
    // Nothing new to show: the run of drawn frames ends here.
    m_runStamps.clear();
    return;
  }
  m_runStamps.push_back(m_currentCount);
  if (m_counterFrequency <= 0) {
    // The very first turn: no frequency yet.
    m_doc.SetFrameRate(0.0f);
    m_bFrameRatePublished = true;
    return;
  }
  const auto window = static_cast<int64_t>(kRateWindowSeconds * static_cast<double>(m_counterFrequency));
  while (m_runStamps.size() > 2 && m_currentCount - m_runStamps.front() > window) m_runStamps.pop_front();
  const int64_t ticks = m_currentCount - m_runStamps.front();
  if (m_runStamps.size() >= 2 && ticks > 0) {
    const double seconds = static_cast<double>(ticks) / static_cast<double>(m_counterFrequency);
    const double rate = static_cast<double>(m_runStamps.size() - 1) / seconds;
    m_doc.SetFrameRate(static_cast<float>(std::min(rate, kMaxFrameRate)));
    m_bFrameRatePublished = true;
  } else if (!m_bFrameRatePublished) {
    // The first frame of the case: what the document holds is the rate of
    // the turns before it, which no frame was drawn at.
    m_doc.SetFrameRate(0.0f);
    m_bFrameRatePublished = true;
  }
}

bool MainViewFrameProtocol::OnDraw(int width, int height, const std::function<void()>& draw) {
  if (m_doc.RenderTurn() != FrameDocument::RENDER_TURN_MAIN) return false;

  if (!m_doc.IsCaseReady()) {
    // A paused case: the rate of these turns is no frame rate.
    if (m_doc.IsCaseLoaded()) return RepairTurn(width, height, draw);
    MeasureTurn();
    m_counterFrequency = m_clock.Frequency();
    return false;
  }

  bool searchStepped = false;
  if (m_doc.IsShapeErrorEnabled() && m_doc.IsAutoSearchRunning()) {
    bool redraw = true;
    m_doc.StepAutoSearch(redraw);
    // The step asked for no picture: skip the whole frame and keep the turn.
    if (!redraw) return false;
    searchStepped = true;
  }

  // Read before drawing: a change made while the frame draws draws again.
  const uint64_t changes = m_doc.ViewChangeCount();
  if (!searchStepped && !m_doc.IsRefreshPending() && !m_lastFrame.IsStale(changes, width, height)) {
    // Nothing new to show: no drawing, no swap; the turn still passes on.
    MeasureFrame(false);
    m_doc.SetRenderTurn(FrameDocument::RENDER_TURN_FEATURE);
    return false;
  }

  MeasureFrame(true);
  if (draw) draw();
  m_lastFrame.Record(changes, width, height);
  m_doc.SetRenderTurn(FrameDocument::RENDER_TURN_FEATURE);
  m_counterFrequency = m_clock.Frequency();
  return true;
}

bool MainViewFrameProtocol::RepairTurn(int width, int height, const std::function<void()>& draw) {
  if (m_doc.RenderTurn() != FrameDocument::RENDER_TURN_MAIN || !m_doc.IsCaseLoaded()) return false;
  // Frames apart from the ticks are no run of frames: the next tick starts
  // a new one.
  m_runStamps.clear();
  m_bHasStamp = false;
  const uint64_t changes = m_doc.ViewChangeCount();
  const bool stale = m_lastFrame.IsStale(changes, width, height);
  if (stale) {
    // The case-ready flag stays as it is: while a dialog pauses the case it
    // keeps the analysis worker from starting a pass that the dialog's save
    // would wait for. The drawing shows any loaded case.
    if (draw) draw();
    m_lastFrame.Record(changes, width, height);
  }
  m_doc.SetRenderTurn(FrameDocument::RENDER_TURN_FEATURE);
  return stale;
}

bool MainViewFrameProtocol::NeedsPicture(int width, int height) const {
  return m_doc.IsCaseLoaded() && m_lastFrame.IsStale(m_doc.ViewChangeCount(), width, height);
}
