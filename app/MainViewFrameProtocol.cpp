#include "app/MainViewFrameProtocol.h"

#include "app/FrameDocument.h"
#include "app/PerfClock.h"

bool MainViewFrameProtocol::OnDraw(const std::function<void()>& draw) {
  if (m_doc.RenderTurn() != FrameDocument::RENDER_TURN_MAIN) return false;

  m_currentCount = m_clock.Counter();
  // The first turn has no previous stamp and no frequency yet: its rate
  // reads 0. Two stamps without time between them would divide by zero; the
  // last rate then stays.
  const int64_t ticks = m_currentCount - m_previousCount;
  if (m_counterFrequency <= 0) {
    m_doc.SetFrameRate(0.0f);
  } else if (ticks > 0) {
    const double seconds = static_cast<double>(ticks) / static_cast<double>(m_counterFrequency);
    m_doc.SetFrameRate(static_cast<float>(1000.0 / (seconds * 1000.0)));
  }
  m_previousCount = m_currentCount;

  bool drew = false;
  if (m_doc.IsCaseReady()) {
    if (m_doc.IsShapeErrorEnabled() && m_doc.IsAutoSearchRunning()) {
      bool redraw = true;
      m_doc.StepAutoSearch(redraw);
      // The step asked for no picture: skip the whole frame and keep the turn.
      if (!redraw) return false;
    }
    if (draw) draw();
    m_doc.SetRenderTurn(FrameDocument::RENDER_TURN_FEATURE);
    drew = true;
  }
  m_counterFrequency = m_clock.Frequency();
  return drew;
}
