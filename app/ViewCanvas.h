// ViewCanvas: what the two 3-D views' windows (OpenGLViewCanvas, the main
// view, and FeatureViewCanvas, the fibula view) have in common: a
// wxGLCanvas with its own OpenGL context (optionally sharing another
// context's objects), the view's window as the renderer sees it, the view,
// its half of the render-turn protocol and the idle ticker of its timer.
// It sets the view up once the window exists, draws on the view's turns,
// passes new sizes to the view, and on an exposure or a new size asks the
// frame to draw the views again (an empty white view at once while no case
// is loaded): the ticks may be stopped while the frame is inactive. On its
// ticks, while the user works in the frame, it moves the view to where the
// toolkit says the pointer is, when no motion event told of it
// (PointerCatchUp).
//
// TView: the view (constructed from the document and the window; IsGLReady,
// InitOpenGL, OnSize, DrawFrame). TProtocol: the view's frame protocol
// (OnDraw, LastFrame). The derived canvas adds the view's input. Created
// and owned by the frame's splitter; holds the document without owning it.
#pragma once

#include <memory>
#include <utility>

#include <wx/dcclient.h>
#include <wx/glcanvas.h>
#include <wx/utils.h>

#include "app/CMainFrame.h"
#include "app/FrameDocumentAdapter.h"
#include "app/GLCanvasWindow.h"
#include "app/IdleTicker.h"
#include "app/PointerCatchUp.h"
#include "app/PointerWindow.h"
#include "app/TimedPane.h"
#include "plan/CRZBasicFrameworkDoc.h"

template <class TView, class TProtocol> class ViewCanvas : public wxGLCanvas, public TimedPane {
public:
  ~ViewCanvas() override { m_ticker.Stop(); }

  // False when the OpenGL context could not be made.
  bool HasContext() const { return m_context && m_context->IsOK(); }
  wxGLContext& Context() { return *m_context; }
  GLCanvasWindow& ViewWindow() { return m_window; }
  const GLCanvasWindow& ViewWindow() const { return m_window; }
  TView& View() { return m_view; }

  // Sets the view's context up when the window exists and it has not been
  // yet. True when the view is ready to draw.
  bool EnsureGLReady() {
    if (m_view.IsGLReady()) return true;
    if (!HasContext() || !m_window.CanMakeCurrent()) return false;
    m_view.InitOpenGL();
    return m_view.IsGLReady();
  }

  void StartTimer(int id, int periodMs) override {
    if (id != m_timerId) return;
    m_protocol.OnTicksStarted();
    m_ticker.Start(periodMs);
  }
  void StopTimer(int id) override {
    if (id == m_timerId) m_ticker.Stop();
  }
  void RepairTurn() override {
    const bool ready = EnsureGLReady();
    int w = 0;
    int h = 0;
    m_window.GetClientSize(w, h);
    m_protocol.RepairTurn(w, h, [this, ready] {
      if (ready) m_view.DrawFrame();
    });
  }
  bool NeedsPicture() const override {
    int w = 0;
    int h = 0;
    m_window.GetClientSize(w, h);
    return m_protocol.NeedsPicture(w, h);
  }

protected:
  // shareWith: the context whose objects this view's context shares, or
  // null. protocolArgs: what the protocol is made from after the document.
  template <class... ProtocolArgs>
  ViewCanvas(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document, const wxGLAttributes& pixelFormat,
             const wxSize& size, int timerId, const wxGLContext* shareWith, ProtocolArgs&&... protocolArgs)
      : wxGLCanvas(parent, pixelFormat, wxID_ANY, wxDefaultPosition, size,
                   wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN | wxCLIP_SIBLINGS),
        m_frame(frame), m_doc(document), m_context(std::make_unique<wxGLContext>(this, shareWith)),
        m_window(*this, *m_context), m_view(document.Document(), m_window),
        m_protocol(document, std::forward<ProtocolArgs>(protocolArgs)...), m_timerId(timerId),
        m_ticker(*this, timerId, [this] {
          CatchUpWithPointer();
          Draw(false);
        }) {
    Bind(wxEVT_PAINT, &ViewCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &ViewCanvas::OnSize, this);
    // The view paints every pixel itself.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  }

  CRZBasicFrameworkDoc& Document() { return m_doc.Document(); }

  // The derived canvas passes every mouse event of the window here first:
  // its position is the last one the view was told of.
  void NotePointer(const wxMouseEvent& event) { m_catchUp.Seen({event.GetX(), event.GetY()}); }

  CMainFrame& m_frame;
  FrameDocumentAdapter& m_doc;

private:
  // One turn of the protocol; on an exposure before any case is loaded the
  // window is cleared to white, as an empty view looks.
  void Draw(bool exposed) {
    const bool ready = EnsureGLReady();
    int w = 0;
    int h = 0;
    m_window.GetClientSize(w, h);
    const bool drew = m_protocol.OnDraw(w, h, [this, ready] {
      if (ready) m_view.DrawFrame();
    });
    if (!drew && exposed && ready && !Document().IsCaseLoaded()) PresentWhiteFrame(m_window);
  }

  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this); // validates the exposed area
    if (Document().IsCaseLoaded()) {
      m_window.ShowExposed(m_protocol.LastFrame());
      m_frame.RequestViewRepair();
    } else {
      m_protocol.LastFrame().Forget();
      Draw(true); // the empty (white) view, at once
    }
  }

  void OnSize(wxSizeEvent& event) {
    if (m_view.IsGLReady()) {
      int w = 0;
      int h = 0;
      m_window.GetClientSize(w, h);
      m_view.OnSize(w, h);
    } else {
      EnsureGLReady();
    }
    // The picture changes with the size (and the views' trackballs may
    // return to the identity rotation).
    Document().MarkViewChanged();
    if (Document().IsCaseLoaded()) m_frame.RequestViewRepair();
    event.Skip();
  }

  // GTK delivers motion in step with the window's frame clock, and a move
  // was seen not to reach the view until the next event of any kind: after
  // a quick run of small moves, and on a busy machine every move after a
  // short rest, so the sphere stayed behind the resting pointer for as long
  // as nothing else happened. Each tick therefore asks the toolkit where the
  // pointer is, and a pointer that moved over the window (no other window
  // lying over it there) without a motion event, while the user works in
  // the frame, is moved there as by one (which, like a real motion, also
  // gives the view the keyboard focus): PointerCatchUp decides. The ticks
  // run anyway while the frame is active, so this adds no wake-up: at rest
  // it costs one pointer query a tick and draws nothing. Under a menu, and
  // while another window is active (the ticks then run only for an
  // automatic search), they only note where the pointer is.
  void CatchUpWithPointer() {
    const wxMouseState state = wxGetMouseState();
    const wxPoint at = ScreenToClient(state.GetPosition());
    PointerCatchUp::Tick tick;
    tick.userInFrame = m_frame.IsUserInFrame();
    tick.departures = m_frame.Departures();
    tick.buttonHeld = state.ButtonIsDown(wxMOUSE_BTN_ANY);
    tick.pointer = {at.x, at.y};
    tick.overView = [this, at] { return wxRect(GetClientSize()).Contains(at) && IsPointerOver(*this); };
    if (!m_catchUp.MakeUpMotion(tick)) return;
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetState(state);
    motion.SetPosition(at);
    motion.SetEventObject(this);
    motion.SetId(GetId());
    HandleWindowEvent(motion); // the derived canvas notes it (NotePointer)
  }

  std::unique_ptr<wxGLContext> m_context;
  GLCanvasWindow m_window;
  TView m_view;
  TProtocol m_protocol;
  int m_timerId;
  PointerCatchUp m_catchUp;
  IdleTicker m_ticker;
};
