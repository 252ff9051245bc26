#include "app/FeatureViewFrameProtocol.h"

#include "app/FrameDocument.h"

bool FeatureViewFrameProtocol::OnDraw(const std::function<void()>& draw) {
  if (m_doc.RenderTurn() != FrameDocument::RENDER_TURN_FEATURE || !m_doc.IsCaseReady()) return false;
  m_doc.SetCaseReady(false);
  if (draw) draw();
  m_doc.SetCaseReady(true);
  m_doc.SetRenderTurn(FrameDocument::RENDER_TURN_MAIN);
  return true;
}
