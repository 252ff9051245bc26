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

#include <memory>

#include <wx/glcanvas.h>

#include "app/GLCanvasWindow.h"
#include "app/IdleTicker.h"
#include "app/MainViewFrameProtocol.h"
#include "app/TimedPane.h"
#include "render/MainViewInput.h"
#include "render/OpenGLView.h"

class CMainFrame;
class FrameDocumentAdapter;

class OpenGLViewCanvas : public wxGLCanvas, public TimedPane, private MainViewInput::Host {
public:
  OpenGLViewCanvas(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document,
                   const wxGLAttributes& pixelFormat);
  ~OpenGLViewCanvas() override;

  // False when the OpenGL context could not be made.
  bool HasContext() const { return m_context && m_context->IsOK(); }
  wxGLContext& Context() { return *m_context; }
  GLCanvasWindow& ViewWindow() { return m_window; }
  OpenGLView& View() { return m_view; }

  // Registers with the frame and the document; the frame starts the timers
  // once all panes have.
  void OnInitialUpdate();
  // Sets the view's context up when the window exists and it has not been
  // yet. True when the view is ready to draw.
  bool EnsureGLReady();

  void StartTimer(int id, int periodMs) override;
  void StopTimer(int id) override;

private:
  // MainViewInput::Host.
  int ClientHeight() const override;
  void SetCrossCursor(bool cross) override;
  void TakeFocus() override;
  void ShowSegmentMenu(const WindowPoint& point) override;
  void OnCuttingPlaneAdjustStarted() override;

  void OnMouse(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);

  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  // One turn of the protocol; on an exposure before any case is loaded the
  // window is cleared to white, as an empty view looks.
  void Draw(bool exposed);

  CMainFrame& m_frame;
  FrameDocumentAdapter& m_doc;
  std::unique_ptr<wxGLContext> m_context;
  GLCanvasWindow m_window;
  OpenGLView m_view;
  MainViewFrameProtocol m_protocol;
  MainViewInput m_input;
  int m_wheelRest = 0; // wheel rotation not yet forwarded (toolkit units)
  IdleTicker m_ticker;
};
