#include "app/FeatureViewCanvas.h"

#include <utility>

#include <wx/dcclient.h>

#include "app/AppIds.h"
#include "app/CMainFrame.h"
#include "app/FrameDocumentAdapter.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/FeatureViewInput.h"

FeatureViewCanvas::FeatureViewCanvas(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document,
                                     const wxGLAttributes& pixelFormat, const wxGLContext& mainContext)
    : wxGLCanvas(parent, pixelFormat, wxID_ANY, wxDefaultPosition, wxSize(200, 800),
                 wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN | wxCLIP_SIBLINGS),
      m_frame(frame), m_doc(document), m_context(std::make_unique<wxGLContext>(this, &mainContext)),
      m_window(*this, *m_context), m_view(document.Document(), m_window), m_protocol(document),
      m_ticker(*this, TIMER_FEATURE_VIEW, [this] { Draw(false); }) {
  CRZBasicFrameworkDoc& doc = document.Document();
  doc.m_hFeatureDC = this;
  doc.m_hFeatureRC = m_context.get();
  Bind(wxEVT_PAINT, &FeatureViewCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &FeatureViewCanvas::OnSize, this);
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                           wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
    Bind(type, &FeatureViewCanvas::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &FeatureViewCanvas::OnKeyDown, this);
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

bool FeatureViewCanvas::EnsureGLReady() {
  if (m_view.IsGLReady()) return true;
  if (!HasContext() || !m_window.CanMakeCurrent()) return false;
  m_view.InitOpenGL();
  return m_view.IsGLReady();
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

void FeatureViewCanvas::OnSize(wxSizeEvent& event) {
  if (m_view.IsGLReady()) {
    int w = 0;
    int h = 0;
    m_window.GetClientSize(w, h);
    m_view.OnSize(w, h);
  } else {
    EnsureGLReady();
  }
  m_doc.Document().MarkViewChanged();
  event.Skip();
}

void FeatureViewCanvas::OnMouse(wxMouseEvent& event) {
  static const std::pair<wxEventType, FeatureViewEvent::Type> kTypes[] = {
      {wxEVT_LEFT_DOWN, FeatureViewEvent::LeftDown},
      {wxEVT_LEFT_UP, FeatureViewEvent::LeftUp},
      {wxEVT_LEFT_DCLICK, FeatureViewEvent::LeftDoubleClick},
      {wxEVT_RIGHT_DOWN, FeatureViewEvent::RightDown},
      {wxEVT_RIGHT_UP, FeatureViewEvent::RightUp},
      {wxEVT_MIDDLE_DOWN, FeatureViewEvent::MiddleDown},
      {wxEVT_MIDDLE_UP, FeatureViewEvent::MiddleUp},
      {wxEVT_MOUSEWHEEL, FeatureViewEvent::Wheel}};
  FeatureViewEvent e;
  e.type = FeatureViewEvent::Move;
  for (const auto& [wxType, type] : kTypes)
    if (event.GetEventType() == wxType) e.type = type;
  if (e.type == FeatureViewEvent::Move && m_frame.IsActive()) SetFocus();
  // Window points in framebuffer pixels, as the view's viewport and pick use.
  const double scale = GetContentScaleFactor();
  e.point = WindowPoint{static_cast<int>(event.GetX() * scale), static_cast<int>(event.GetY() * scale)};
  int w = 0;
  m_window.GetClientSize(w, e.clientHeight);
  e.leftHeld = event.LeftIsDown();
  e.rightHeld = event.RightIsDown();
  e.middleHeld = event.MiddleIsDown();
  // wx reports 120 per notch, positive when rolled forward, as the view expects.
  e.wheelDelta = event.GetWheelRotation();
  const bool handled = HandleFeatureViewInput(m_doc.Document(), e);
  if (!handled || e.type != FeatureViewEvent::Wheel) event.Skip();
}

void FeatureViewCanvas::OnKeyDown(wxKeyEvent& event) {
  FeatureViewEvent e;
  e.type = FeatureViewEvent::Key;
  e.key = event.GetKeyCode();
  if (!HandleFeatureViewInput(m_doc.Document(), e)) event.Skip();
}

void FeatureViewCanvas::Draw(bool exposed) {
  const bool ready = EnsureGLReady();
  int w = 0;
  int h = 0;
  m_window.GetClientSize(w, h);
  const bool drew = m_protocol.OnDraw(w, h, [this, ready] {
    if (ready) m_view.DrawFrame();
  });
  if (!drew && exposed && ready && !m_doc.Document().IsCaseLoaded()) PresentWhiteFrame(m_window);
}
