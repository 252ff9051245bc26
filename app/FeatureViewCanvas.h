// FeatureViewCanvas: the fibula view's window, the right pane of the main
// frame: a wxGLCanvas whose OpenGL context shares the objects of the main
// view's context. It registers with the frame, runs the fibula view's timer
// and takes the fibula view's render turns; on its turns it shows an empty
// (white) view, as it does on an exposure while no case is loaded.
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

  void OnInitialUpdate();

  void StartTimer(int id, int periodMs) override;
  void StopTimer(int id) override;

private:
  void OnPaint(wxPaintEvent& event);
  void Draw(bool exposed);

  CMainFrame& m_frame;
  FrameDocumentAdapter& m_doc;
  std::unique_ptr<wxGLContext> m_context;
  GLCanvasWindow m_window;
  FeatureViewFrameProtocol m_protocol;
  IdleTicker m_ticker;
};
