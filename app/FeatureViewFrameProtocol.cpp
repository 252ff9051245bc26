/*
 * Runs the fibula view's half of the render-turn protocol against FrameDocument. OnDraw draws on
 * its turn when a refresh is pending or LastDrawnFrame reports the picture stale, and sends a
 * paused case to RepairTurn. Each path that holds the turn records what it drew and passes the
 * turn to the main view.
 */
#include "app/FeatureViewFrameProtocol.h"

#include "app/FrameDocument.h"

bool FeatureViewFrameProtocol::OnDraw(int width, int height, const std::function<void()>& draw) {
  if (m_doc.RenderTurn() != FrameDocument::RENDER_TURN_FEATURE) return false;
  if (!m_doc.IsCaseReady()) return RepairTurn(width, height, draw);
  const uint64_t changes = m_doc.ViewChangeCount();
  // A pending refresh forces a draw even when the last frame matches the change count and the
  // size.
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

bool FeatureViewFrameProtocol::RepairTurn(int width, int height, const std::function<void()>& draw) {
  if (m_doc.RenderTurn() != FrameDocument::RENDER_TURN_FEATURE || !m_doc.IsCaseLoaded()) return false;
  const uint64_t changes = m_doc.ViewChangeCount();
  const bool stale = m_lastFrame.IsStale(changes, width, height);
  if (stale) {
    // The flag is restored only when it was set on entry, so a pause that had cleared it stays
    // cleared after the draw.
    const bool ready = m_doc.IsCaseReady();
    if (ready) m_doc.SetCaseReady(false);
    if (draw) draw();
    if (ready) m_doc.SetCaseReady(true);
    m_lastFrame.Record(changes, width, height);
  }
  m_doc.SetRenderTurn(FrameDocument::RENDER_TURN_MAIN);
  return stale;
}

bool FeatureViewFrameProtocol::NeedsPicture(int width, int height) const {
  return m_doc.IsCaseLoaded() && m_lastFrame.IsStale(m_doc.ViewChangeCount(), width, height);
}
