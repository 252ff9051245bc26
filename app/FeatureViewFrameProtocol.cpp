#include "app/FeatureViewFrameProtocol.h"

#include "app/FrameDocument.h"

bool FeatureViewFrameProtocol::OnDraw(int width, int height, const std::function<void()>& draw) {
  if (m_doc.RenderTurn() != FrameDocument::RENDER_TURN_FEATURE || !m_doc.IsCaseReady()) return false;
  const uint64_t changes = m_doc.ViewChangeCount();
  const bool stale = m_doc.IsRefreshPending() || m_lastFrame.IsStale(changes, width, height);
  if (stale) {
    m_doc.SetCaseReady(false);
    if (draw) draw();
    m_doc.SetCaseReady(true);
    m_lastFrame.Record(changes, width, height);
  }
  m_doc.SetRenderTurn(FrameDocument::RENDER_TURN_MAIN);
  return stale;
}
