/*
 * Canvas of the main 3-D view, built on ViewCanvas with the OpenGL view timer and the system
 * clock. It publishes its window and GL context through the document's m_hMainDC and m_hMainRC,
 * and turns mouse and key events into calls on a MainViewInput bound to the document.
 * OnInitialUpdate registers the view with the control-panel controller and the document, then
 * starts the view timers. The destructor stops its timer and clears each document pointer that
 * still refers to it. The segment popup maps document commands to menu ids and back.
 */
#include "app/OpenGLViewCanvas.h"

#include <wx/menu.h>

#include "app/AppIds.h"
#include "app/CMainFrame.h"
#include "app/ControlPanelController.h"
#include "app/FrameDocumentAdapter.h"
#include "app/PerfClock.h"
#include "app/WheelNotches.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "render/GLTextRenderer.h"

namespace {

struct SegmentMenuItem {
  int command;
  const char* text;
};
// The segment popup's entries in display order; each command goes through MenuIdOfCommand before
// it reaches wxMenu.
constexpr SegmentMenuItem kSegmentMenuItems[] = {
    {ID_LINK_NEIGHBOR_SEGMENT, "Link to the neighbor segment"},
    {ID_UNLINK_NEIGHBOR_SEGMENT, "Unlink with the neighbor segment"},
    {ID_LINK_CUTTING_PLANE, "Link to the cutting plane"},
    {ID_UNLINK_CUTTING_PLANE, "Unlink with the cutting plane"},
};

// Checks every entry at compile time: a mapped id of 0 or less, or of 0x7fff or more, makes the
// static_assert below fail the build.
constexpr bool SegmentMenuIdsFitTheToolkit() {
  for (const SegmentMenuItem& item : kSegmentMenuItems)
    if (MenuIdOfCommand(item.command) <= 0 || MenuIdOfCommand(item.command) >= 0x7fff) return false;
  return true;
}
static_assert(SegmentMenuIdsFitTheToolkit());

} // namespace

OpenGLViewCanvas::OpenGLViewCanvas(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document,
                                   const wxGLAttributes& pixelFormat)
    : ViewCanvas(parent, frame, document, pixelFormat, wxSize(600, 800), TIMER_OPENGL_VIEW, nullptr,
                 PerfClock::System()),
      m_input(document.Document(), *this) {
  CRZBasicFrameworkDoc& doc = Document();
  doc.m_hMainDC = this;
  doc.m_hMainRC = &Context();
  for (const wxEventTypeTag<wxMouseEvent>& type :
       {wxEVT_LEFT_DCLICK, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN,
        wxEVT_MIDDLE_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
    Bind(type, &OpenGLViewCanvas::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &OpenGLViewCanvas::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &OpenGLViewCanvas::OnKeyUp, this);
}

OpenGLViewCanvas::~OpenGLViewCanvas() {
  StopTimer(TIMER_OPENGL_VIEW);
  CRZBasicFrameworkDoc& doc = Document();
  // Only pointers still aimed at this window are cleared, so a view registered in its place keeps
  // its registration.
  if (doc.m_pMainView == &ViewWindow()) doc.m_pMainView = nullptr;
  if (doc.m_textRenderer && doc.m_textRenderer->m_pWnd == &ViewWindow()) doc.m_textRenderer->Init(nullptr);
  doc.m_hMainDC = nullptr;
  doc.m_hMainRC = nullptr;
}

void OpenGLViewCanvas::OnInitialUpdate() {
  m_frame.Controller().SetOpenGLView(this);
  Document().m_pMainView = &ViewWindow();
  m_frame.StartViewTimers();
}

void OpenGLViewCanvas::OnMouse(wxMouseEvent& event) {
  NotePointer(event);
  // A press also gives the window the focus and the pointer.
  if (RouteMouse(m_input, event, GetContentScaleFactor(), m_wheelRest)) event.Skip();
}

bool OpenGLViewCanvas::RouteMouse(MainViewInput& input, const wxMouseEvent& event, double scale, int& wheelRest) {
  const WindowPoint p = GLCanvasWindow::FramebufferPoint(event.GetPosition(), scale);
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DCLICK)
    input.OnLButtonDblClk(p);
  else if (type == wxEVT_LEFT_DOWN)
    input.OnLButtonDown(p);
  else if (type == wxEVT_LEFT_UP)
    input.OnLButtonUp(p);
  else if (type == wxEVT_RIGHT_DOWN)
    input.OnRButtonDown(p);
  else if (type == wxEVT_RIGHT_UP)
    input.OnRButtonUp(p);
  else if (type == wxEVT_MIDDLE_DOWN)
    input.OnMButtonDown(p);
  else if (type == wxEVT_MIDDLE_UP)
    input.OnMButtonUp(p);
  else if (type == wxEVT_MOTION)
    input.OnMouseMove(p);
  else if (type == wxEVT_MOUSEWHEEL) {
    // Horizontal wheel motion is dropped, and because it returns false it is not skipped.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return false;
    // The rules count 120 per notch.
    const int notches = TakeWheelNotches(event, wheelRest);
    // wheelRest is the canvas's member, held by reference across events. Two notches reach the
    // input as 240, and zero notches send nothing.
    if (notches != 0) input.OnMouseWheel(notches * 120);
    return false;
  }
  // Only button presses return true, so OnMouse skips just those and the toolkit's default
  // handling runs for them. Wheel events returned false above.
  return type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN;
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
  ViewWindow().GetClientSize(w, h);
  return h;
}

void OpenGLViewCanvas::SetCrossCursor(bool cross) { SetCursor(wxCursor(cross ? wxCURSOR_CROSS : wxCURSOR_ARROW)); }

void OpenGLViewCanvas::TakeFocus() {
  if (m_frame.IsActive() && !HasFocus()) SetFocus();
}

void OpenGLViewCanvas::ShowSegmentMenu(const WindowPoint& point) {
  // The toolkit takes item ids below 32768 only: the items carry the
  // document's commands mapped as the main menu's are.
  wxMenu menu;
  for (const auto& [command, text] : kSegmentMenuItems) menu.Append(MenuIdOfCommand(command), text);
  // wxID_NONE means the menu was dismissed without a choice.
  const int id = GetPopupMenuSelectionFromUser(menu, ViewWindow().LogicalPoint(point));
  if (id == wxID_NONE) return;
  CRZBasicFrameworkDoc& doc = Document();
  doc.OnCommand(CommandOfMenuId(id));
  // The command may alter the plan, so the change count is bumped; the next render turn then draws
  // instead of being skipped as unchanged.
  doc.MarkViewChanged();
}

void OpenGLViewCanvas::OnCuttingPlaneAdjustStarted() {
  if (ControlPanelController* panel = m_frame.ControlPanel()) panel->OnCuttingPlaneAdjustStarted();
  // Bumps the view-change count so that the next render turn redraws.
  Document().MarkViewChanged();
}

void OpenGLViewCanvas::TakePick() {
  // The pick is taken on the picture a frame would draw: none before a case
  // can be drawn.
  if (!Document().m_bCaseReady.load() || !EnsureGLReady()) return;
  View().TakePick();
}
