// PlaceholderViewPane: stands in for a 3-D view (the main view or the fibula
// view) until the OpenGL views are wired in: it registers with the frame,
// runs the view's timer and takes the view's render turns without drawing.
// Created and owned by the frame's splitter.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include "app/FeatureViewFrameProtocol.h"
#include "app/MainViewFrameProtocol.h"
#include "app/TimedPane.h"

class CMainFrame;
class FrameDocument;

class PlaceholderViewPane : public wxPanel, public TimedPane {
public:
  enum class Role { Main, Feature };

  PlaceholderViewPane(wxWindow* parent, CMainFrame& frame, FrameDocument& document, Role role);

  void OnInitialUpdate();

  void StartTimer(int id, int periodMs) override;
  void StopTimer(int id) override;

private:
  void OnTimer(wxTimerEvent& event);

  CMainFrame& m_frame;
  Role m_role;
  int m_timerId;
  wxTimer m_timer;
  MainViewFrameProtocol m_mainProtocol;
  FeatureViewFrameProtocol m_featureProtocol;
};
