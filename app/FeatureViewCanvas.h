// FeatureViewCanvas: the fibula view's window, the right pane of the main
// frame: a wxGLCanvas whose OpenGL context shares the objects of the main
// view's context. It sets the view (FeatureView) up once its window exists,
// registers with the frame, runs the fibula view's timer, draws the view on
// the fibula view's render turns and forwards sizes, mouse and keys to the
// view's input (FeatureViewInput). On an exposure while no case is loaded it
// shows an empty (white) view.
//
// Created and owned by the frame's splitter, after the main view (whose
// context it shares); holds the document without owning it.
#pragma once

#include <memory>

#include <wx/glcanvas.h>

#include "app/FeatureViewFrameProtocol.h"
#include "app/GLCanvasWindow.h"
#include "app/IdleTicker.h"
#include "app/TimedPane.h"
#include "render/FeatureView.h"

class CMainFrame;
class FrameDocumentAdapter;

class FeatureViewCanvas : public wxGLCanvas, public TimedPane {
public:
  // mainContext: the main view's context, whose objects this view's context
  // shares.
  FeatureViewCanvas(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document,
                    const wxGLAttributes& pixelFormat, const wxGLContext& mainContext);
  ~FeatureViewCanvas() override;

  bool HasContext() const { return m_context && m_context->IsOK(); }
  GLCanvasWindow& ViewWindow() { return m_window; }
  FeatureView& View() { return m_view; }
  // Sets the view's context up when the window exists and it has not been
  // yet. True when the view is ready to draw.
  bool EnsureGLReady();

  void OnInitialUpdate();

  void StartTimer(int id, int periodMs) override;
  void StopTimer(int id) override;

private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void Draw(bool exposed);

  CMainFrame& m_frame;
  FrameDocumentAdapter& m_doc;
  std::unique_ptr<wxGLContext> m_context;
  GLCanvasWindow m_window;
  FeatureView m_view;
  FeatureViewFrameProtocol m_protocol;
  IdleTicker m_ticker;
};
