#include "app/OpenGLViewCanvas.h"

#include <wx/dcclient.h>
#include <wx/menu.h>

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
      m_input(document.Document(), *this), m_ticker(*this, TIMER_OPENGL_VIEW, [this] { Draw(false); }) {
  CRZBasicFrameworkDoc& doc = document.Document();
  doc.m_hMainDC = this;
  doc.m_hMainRC = m_context.get();
  Bind(wxEVT_PAINT, &OpenGLViewCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &OpenGLViewCanvas::OnSize, this);
  for (const wxEventTypeTag<wxMouseEvent>& type :
       {wxEVT_LEFT_DCLICK, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN,
        wxEVT_MIDDLE_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
    Bind(type, &OpenGLViewCanvas::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &OpenGLViewCanvas::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &OpenGLViewCanvas::OnKeyUp, this);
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

void OpenGLViewCanvas::OnMouse(wxMouseEvent& event) {
  const WindowPoint p{event.GetX(), event.GetY()};
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DCLICK)
    m_input.OnLButtonDblClk(p);
  else if (type == wxEVT_LEFT_DOWN)
    m_input.OnLButtonDown(p);
  else if (type == wxEVT_LEFT_UP)
    m_input.OnLButtonUp(p);
  else if (type == wxEVT_RIGHT_DOWN)
    m_input.OnRButtonDown(p);
  else if (type == wxEVT_RIGHT_UP)
    m_input.OnRButtonUp(p);
  else if (type == wxEVT_MIDDLE_DOWN)
    m_input.OnMButtonDown(p);
  else if (type == wxEVT_MIDDLE_UP)
    m_input.OnMButtonUp(p);
  else if (type == wxEVT_MOTION)
    m_input.OnMouseMove(p);
  else if (type == wxEVT_MOUSEWHEEL && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL) {
    // The rules count 120 per notch; the toolkit reports multiples of its
    // own delta, possibly in parts of a notch.
    const int unit = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    m_wheelRest += event.GetWheelRotation();
    const int notches = m_wheelRest / unit;
    m_wheelRest -= notches * unit;
    if (notches != 0) m_input.OnMouseWheel(notches * 120);
    return;
  }
  // A press also gives the window the focus and the pointer.
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) event.Skip();
}

void OpenGLViewCanvas::OnKeyDown(wxKeyEvent& event) {
  m_input.OnKeyDown(event.GetKeyCode());
  event.Skip();
}

void OpenGLViewCanvas::OnKeyUp(wxKeyEvent& event) {
  m_input.OnKeyUp(event.GetKeyCode());
  event.Skip();
}

int OpenGLViewCanvas::ClientHeight() const {
  int w = 0;
  int h = 0;
  m_window.GetClientSize(w, h);
  return h;
}

void OpenGLViewCanvas::SetCrossCursor(bool cross) { SetCursor(wxCursor(cross ? wxCURSOR_CROSS : wxCURSOR_ARROW)); }

void OpenGLViewCanvas::TakeFocus() {
  if (m_frame.IsActive() && !HasFocus()) SetFocus();
}

void OpenGLViewCanvas::ShowSegmentMenu(const WindowPoint& point) {
  wxMenu menu;
  menu.Append(ID_LINK_NEIGHBOR_SEGMENT, "Link to the neighbor segment");
  menu.Append(ID_UNLINK_NEIGHBOR_SEGMENT, "Unlink with the neighbor segment");
  menu.Append(ID_LINK_CUTTING_PLANE, "Link to the cutting plane");
  menu.Append(ID_UNLINK_CUTTING_PLANE, "Unlink with the cutting plane");
  const int id = GetPopupMenuSelectionFromUser(menu, wxPoint(point.x, point.y));
  if (id == wxID_NONE) return;
  CRZBasicFrameworkDoc& doc = m_doc.Document();
  doc.OnCommand(id);
  doc.MarkViewChanged();
}

void OpenGLViewCanvas::OnCuttingPlaneAdjustStarted() {
  // The control panel shows the plane-adjust mode from the document on its
  // next refresh.
  m_doc.Document().MarkViewChanged();
}
