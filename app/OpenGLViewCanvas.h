// OpenGLViewCanvas: the main 3-D view's window, the middle pane of the main
// frame: a wxGLCanvas with its own OpenGL context (the fibula view's context
// shares it). It sets the view up once its window exists, forwards size,
// paint and timer events to the view (OpenGLView) through the main view's
// half of the render-turn protocol, forwards mouse and key events to the
// view's input rules (MainViewInput: wheel deltas in 120 per notch, key
// codes as virtual keys) and shows their segment-end menu, registers with
// the frame and the document, and is the document's main view (PlanView).
//
// Created and owned by the frame's splitter; holds the document without
// owning it and forgets itself in the document when destroyed.
#pragma once

#include "app/MainViewFrameProtocol.h"
#include "app/ViewCanvas.h"
#include "render/MainViewInput.h"
#include "render/OpenGLView.h"

class OpenGLViewCanvas : public ViewCanvas<OpenGLView, MainViewFrameProtocol>, private MainViewInput::Host {
public:
  OpenGLViewCanvas(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document,
                   const wxGLAttributes& pixelFormat);
  ~OpenGLViewCanvas() override;

  // Registers with the frame and the document; the frame starts the timers
  // once all panes have.
  void OnInitialUpdate();

  // Passes a mouse event of the window to the view's input rules, its
  // position turned into the views' window point at the window's content
  // scale (GLCanvasWindow::FramebufferPoint). wheelRest: the wheel rotation
  // not yet forwarded (toolkit units). Only the vertical wheel counts; a
  // sideways scroll does nothing. True when the toolkit should handle the
  // event too (a press, which also gives the window the focus).
  static bool RouteMouse(MainViewInput& input, const wxMouseEvent& event, double scale, int& wheelRest);

private:
  // MainViewInput::Host.
  int ClientHeight() const override;
  void SetCrossCursor(bool cross) override;
  void TakeFocus() override;
  void ShowSegmentMenu(const WindowPoint& point) override;
  void OnCuttingPlaneAdjustStarted() override;
  void TakePick() override;

  void OnMouse(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);

  MainViewInput m_input;
  int m_wheelRest = 0; // wheel rotation not yet forwarded (toolkit units)
};
