#include "app/CRZBasicFrameworkView.h"

#include "app/AppIds.h"
#include "app/CMainFrame.h"
#include "app/FrameDocument.h"

CRZBasicFrameworkView::CRZBasicFrameworkView(wxWindow* parent, CMainFrame& frame, FrameDocument& document)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 800)), m_frame(frame), m_pDoc(&document),
      m_ticker(*this, TIMER_CONTROL_PANEL, [this] { UpdatePanel(); }) {}

void CRZBasicFrameworkView::OnInitialUpdate() {
  m_frame.Controller().SetControlView(this);
  m_frame.StartViewTimers();
}

void CRZBasicFrameworkView::UpdatePanel() {
  // Nothing is shown before a case is loaded; the panel's fields are not
  // laid out yet, so there is nothing to refresh after either.
  if (!m_pDoc->IsCaseReady()) return;
}

void CRZBasicFrameworkView::StartTimer(int id, int periodMs) {
  if (id == TIMER_CONTROL_PANEL) m_ticker.Start(periodMs);
}

void CRZBasicFrameworkView::StopTimer(int id) {
  if (id == TIMER_CONTROL_PANEL) m_ticker.Stop();
}
