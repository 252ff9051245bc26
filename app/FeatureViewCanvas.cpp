#include "app/FeatureViewCanvas.h"

#include <wx/dcclient.h>

#include "app/AppIds.h"
#include "app/CMainFrame.h"
#include "app/FrameDocumentAdapter.h"
#include "plan/CRZBasicFrameworkDoc.h"

FeatureViewCanvas::FeatureViewCanvas(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document,
                                     const wxGLAttributes& pixelFormat, const wxGLContext& mainContext)
    : wxGLCanvas(parent, pixelFormat, wxID_ANY, wxDefaultPosition, wxSize(200, 800),
                 wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN | wxCLIP_SIBLINGS),
      m_frame(frame), m_doc(document), m_context(std::make_unique<wxGLContext>(this, &mainContext)),
      m_window(*this, *m_context), m_protocol(document), m_ticker(*this, TIMER_FEATURE_VIEW, [this] { Draw(false); }) {
  CRZBasicFrameworkDoc& doc = document.Document();
  doc.m_hFeatureDC = this;
  doc.m_hFeatureRC = m_context.get();
  Bind(wxEVT_PAINT, &FeatureViewCanvas::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}

FeatureViewCanvas::~FeatureViewCanvas() {
  m_ticker.Stop();
  CRZBasicFrameworkDoc& doc = m_doc.Document();
  doc.m_hFeatureDC = nullptr;
  doc.m_hFeatureRC = nullptr;
}

void FeatureViewCanvas::OnInitialUpdate() {
  m_frame.Controller().SetFeatureView(this);
  m_frame.StartViewTimers();
}

void FeatureViewCanvas::StartTimer(int id, int periodMs) {
  if (id == TIMER_FEATURE_VIEW) m_ticker.Start(periodMs);
}

void FeatureViewCanvas::StopTimer(int id) {
  if (id == TIMER_FEATURE_VIEW) m_ticker.Stop();
}

void FeatureViewCanvas::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this); // validates the exposed area
  if (m_doc.Document().IsCaseLoaded()) {
    m_window.ShowExposed(m_protocol.LastFrame());
  } else {
    m_protocol.LastFrame().Forget();
    Draw(true); // the empty (white) view, at once
  }
}

void FeatureViewCanvas::Draw(bool exposed) {
  const bool ready = HasContext() && m_window.CanMakeCurrent();
  int w = 0;
  int h = 0;
  m_window.GetClientSize(w, h);
  const bool drew = m_protocol.OnDraw(w, h, [this, ready] {
    if (ready) PresentWhiteFrame(m_window);
  });
  if (!drew && exposed && ready && !m_doc.Document().IsCaseLoaded()) PresentWhiteFrame(m_window);
}
