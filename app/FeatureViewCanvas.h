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

#include <optional>

#include "app/FeatureViewFrameProtocol.h"
#include "app/ViewCanvas.h"
#include "plan/FeatureViewInput.h"
#include "render/FeatureView.h"

class FeatureViewCanvas : public ViewCanvas<FeatureView, FeatureViewFrameProtocol> {
public:
  // mainContext: the main view's context, whose objects this view's context
  // shares.
  FeatureViewCanvas(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document,
                    const wxGLAttributes& pixelFormat, const wxGLContext& mainContext);
  ~FeatureViewCanvas() override;

  void OnInitialUpdate();

  // The view's input event for a mouse event of the window: its position
  // turned into the views' window point at the window's content scale
  // (GLCanvasWindow::FramebufferPoint), clientHeight in framebuffer pixels.
  // Nothing for a sideways scroll: only the vertical wheel zooms.
  static std::optional<FeatureViewEvent> ViewEventOf(const wxMouseEvent& event, double scale, int clientHeight);

private:
  // The pick under the pointer for a press that needs it (the view's pick
  // pass); nothing until a case can be drawn.
  void TakePick();
  void OnMouse(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
};
