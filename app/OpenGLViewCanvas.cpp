#include "app/OpenGLViewCanvas.h"

#include <wx/dcclient.h>

#include "app/AppIds.h"
#include "app/CMainFrame.h"
#include "app/FrameDocumentAdapter.h"
#include "app/PerfClock.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "render/GLTextRenderer.h"

OpenGLViewCanvas::OpenGLViewCanvas(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document,
                                   const wxGLAttributes& pixelFormat)
    : wxGLCanvas(parent, pixelFormat, wxID_ANY, wxDefaultPosition, wxSize(600, 800),
                 wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN | wxCLIP_SIBLINGS),
      m_frame(frame), m_doc(document), m_context(std::make_unique<wxGLContext>(this)), m_window(*this, *m_context),
      m_view(document.Document(), m_window), m_protocol(document, PerfClock::System()),
      m_ticker(*this, TIMER_OPENGL_VIEW, [this] { Draw(false); }) {
  CRZBasicFrameworkDoc& doc = document.Document();
  doc.m_hMainDC = this;
  doc.m_hMainRC = m_context.get();
  Bind(wxEVT_PAINT, &OpenGLViewCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &OpenGLViewCanvas::OnSize, this);
  // The view paints every pixel itself.
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}

OpenGLViewCanvas::~OpenGLViewCanvas() {
  m_ticker.Stop();
  CRZBasicFrameworkDoc& doc = m_doc.Document();
  if (doc.m_pMainView == &m_window) doc.m_pMainView = nullptr;
  if (doc.m_textRenderer && doc.m_textRenderer->m_pWnd == &m_window) doc.m_textRenderer->Init(nullptr);
  doc.m_hMainDC = nullptr;
  doc.m_hMainRC = nullptr;
}

void OpenGLViewCanvas::OnInitialUpdate() {
  m_frame.Controller().SetOpenGLView(this);
  m_doc.Document().m_pMainView = &m_window;
  m_frame.StartViewTimers();
}

bool OpenGLViewCanvas::EnsureGLReady() {
  if (m_view.IsGLReady()) return true;
  if (!HasContext() || !m_window.CanMakeCurrent()) return false;
  m_view.InitOpenGL();
  return m_view.IsGLReady();
}

void OpenGLViewCanvas::StartTimer(int id, int periodMs) {
  if (id == TIMER_OPENGL_VIEW) m_ticker.Start(periodMs);
}

void OpenGLViewCanvas::StopTimer(int id) {
  if (id == TIMER_OPENGL_VIEW) m_ticker.Stop();
}

void OpenGLViewCanvas::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this); // validates the exposed area
  if (m_doc.Document().IsCaseLoaded()) {
    m_window.ShowExposed(m_protocol.LastFrame());
  } else {
    m_protocol.LastFrame().Forget();
    Draw(true); // the empty (white) view, at once
  }
}

void OpenGLViewCanvas::OnSize(wxSizeEvent& event) {
  if (m_view.IsGLReady()) {
    int w = 0;
    int h = 0;
    m_window.GetClientSize(w, h);
    m_view.OnSize(w, h);
    // The new size returned the trackball to the identity rotation.
    m_doc.Document().MarkViewChanged();
  } else {
    EnsureGLReady();
  }
  event.Skip();
}

void OpenGLViewCanvas::Draw(bool exposed) {
  const bool ready = EnsureGLReady();
  int w = 0;
  int h = 0;
  m_window.GetClientSize(w, h);
  const bool drew = m_protocol.OnDraw(w, h, [this, ready] {
    if (ready) m_view.DrawFrame();
  });
  if (!drew && exposed && ready && !m_doc.Document().IsCaseLoaded()) PresentWhiteFrame(m_window);
}
