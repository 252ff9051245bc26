/*
 * The fibula view's canvas publishes itself and its context in the document's m_hFeatureDC and
 * m_hFeatureRC for as long as it exists. It turns mouse and key events into FeatureViewEvents for
 * HandleFeatureViewInput, with positions in framebuffer pixels and the client height in the same
 * unit. A press that needs a pick runs the view's pick pass through TakePick, which clears the
 * case-ready flag around it as a drawing frame does. Its initial update registers the canvas with
 * the frame's controller and asks for the view timers, which start only once all three panes have
 * registered.
 */
#include "app/FeatureViewCanvas.h"

#include <utility>

#include "app/AppIds.h"
#include "app/CMainFrame.h"
#include "app/FrameDocumentAdapter.h"
#include "plan/CRZBasicFrameworkDoc.h"

FeatureViewCanvas::FeatureViewCanvas(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document,
                                     const wxGLAttributes& pixelFormat, const wxGLContext& mainContext)
    : ViewCanvas(parent, frame, document, pixelFormat, wxSize(200, 800), TIMER_FEATURE_VIEW, &mainContext) {
  CRZBasicFrameworkDoc& doc = Document();
  doc.m_hFeatureDC = this;
  doc.m_hFeatureRC = &Context();
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                           wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
    Bind(type, &FeatureViewCanvas::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &FeatureViewCanvas::OnKeyDown, this);
}

// Stops its own timer first, then clears the handles the constructor set, so the document keeps no
// pointer to this canvas.
FeatureViewCanvas::~FeatureViewCanvas() {
  StopTimer(TIMER_FEATURE_VIEW);
  CRZBasicFrameworkDoc& doc = Document();
  doc.m_hFeatureDC = nullptr;
  doc.m_hFeatureRC = nullptr;
}

void FeatureViewCanvas::OnInitialUpdate() {
  m_frame.Controller().SetFeatureView(this);
  m_frame.StartViewTimers();
}

void FeatureViewCanvas::OnMouse(wxMouseEvent& event) {
  NotePointer(event);
  int w = 0;
  int h = 0;
  ViewWindow().GetClientSize(w, h);
  const std::optional<FeatureViewEvent> e = ViewEventOf(event, GetContentScaleFactor(), h);
  if (!e) return;
  // Passing over the view takes keyboard focus only while the frame is active, so later keys reach
  // OnKeyDown; an inactive frame leaves focus where it is.
  if (e->type == FeatureViewEvent::Move && m_frame.IsActive()) SetFocus();
  const bool handled = HandleFeatureViewInput(Document(), *e, [this] { TakePick(); });
  // Only a handled wheel event is consumed; every other event, handled or not, is skipped on to
  // the toolkit's default processing.
  if (!handled || e->type != FeatureViewEvent::Wheel) event.Skip();
}

void FeatureViewCanvas::TakePick() {
  CRZBasicFrameworkDoc& doc = Document();
  // No pick is taken before a case is ready or when the context cannot be made ready.
  if (!doc.m_bCaseReady.load() || !EnsureGLReady()) return;
  // As while a frame of this view draws, the worker begins no pass meanwhile.
  doc.m_bCaseReady = false;
  View().TakePick();
  doc.m_bCaseReady = true;
}

std::optional<FeatureViewEvent> FeatureViewCanvas::ViewEventOf(const wxMouseEvent& event, double scale,
                                                               int clientHeight) {
  static const std::pair<wxEventType, FeatureViewEvent::Type> kTypes[] = {
      {wxEVT_LEFT_DOWN, FeatureViewEvent::LeftDown},
      {wxEVT_LEFT_UP, FeatureViewEvent::LeftUp},
      {wxEVT_LEFT_DCLICK, FeatureViewEvent::LeftDoubleClick},
      {wxEVT_RIGHT_DOWN, FeatureViewEvent::RightDown},
      {wxEVT_RIGHT_UP, FeatureViewEvent::RightUp},
      {wxEVT_MIDDLE_DOWN, FeatureViewEvent::MiddleDown},
      {wxEVT_MIDDLE_UP, FeatureViewEvent::MiddleUp},
      {wxEVT_MOUSEWHEEL, FeatureViewEvent::Wheel}};
  // An empty result makes OnMouse return before Skip, so a sideways scroll goes no further.
  if (event.GetEventType() == wxEVT_MOUSEWHEEL && event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return std::nullopt;
  FeatureViewEvent e;
  e.type = FeatureViewEvent::Move;
  // Event types missing from the table, such as wxEVT_MOTION, keep the Move type set above.
  for (const auto& [wxType, type] : kTypes)
    if (event.GetEventType() == wxType) e.type = type;
  // Example: at content scale 2, the logical point (10, 7) becomes (20, 14).
  e.point = GLCanvasWindow::FramebufferPoint(event.GetPosition(), scale);
  e.clientHeight = clientHeight;
  e.leftHeld = event.LeftIsDown();
  e.rightHeld = event.RightIsDown();
  e.middleHeld = event.MiddleIsDown();
  // wx reports 120 per notch, positive when rolled forward, as the view expects.
  e.wheelDelta = event.GetWheelRotation();
  return e;
}

void FeatureViewCanvas::OnKeyDown(wxKeyEvent& event) {
  FeatureViewEvent e;
  e.type = FeatureViewEvent::Key;
  e.key = event.GetKeyCode();
  // A key the view does not handle is passed on to the toolkit.
  if (!HandleFeatureViewInput(Document(), e)) event.Skip();
}
