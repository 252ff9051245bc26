#include "app/MainViewFrameProtocol.h"

#include "app/FrameDocument.h"
#include "app/PerfClock.h"

void MainViewFrameProtocol::MeasureRate(bool publish) {
  m_currentCount = m_clock.Counter();
  // The first turn has no previous stamp and no frequency yet: its rate
  // reads 0. Two stamps without time between them would divide by zero; the
  // last rate then stays.
  const int64_t ticks = m_currentCount - m_previousCount;
  if (!publish) {
    // A turn without a frame: its time belongs to no frame.
  } else if (m_counterFrequency <= 0) {
    m_doc.SetFrameRate(0.0f);
  } else if (m_bHasStamp && ticks > 0) {
    const double seconds = static_cast<double>(ticks) / static_cast<double>(m_counterFrequency);
    m_doc.SetFrameRate(static_cast<float>(1000.0 / (seconds * 1000.0)));
  }
  m_previousCount = m_currentCount;
  m_bHasStamp = true;
}

bool MainViewFrameProtocol::OnDraw(int width, int height, const std::function<void()>& draw) {
  if (m_doc.RenderTurn() != FrameDocument::RENDER_TURN_MAIN) return false;

  if (!m_doc.IsCaseReady()) {
    MeasureRate(true);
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
    MeasureRate(false);
    m_doc.SetRenderTurn(FrameDocument::RENDER_TURN_FEATURE);
    return false;
  }

  MeasureRate(true);
  if (draw) draw();
  m_lastFrame.Record(changes, width, height);
  m_doc.SetRenderTurn(FrameDocument::RENDER_TURN_FEATURE);
  m_counterFrequency = m_clock.Frequency();
  return true;
}
