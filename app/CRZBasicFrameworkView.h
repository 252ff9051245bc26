// CRZBasicFrameworkView: the control panel, the left pane of the main frame.
// For now an empty panel that registers with the frame and runs the panel
// timer (TIMER_CONTROL_PANEL); its refresh has nothing to show yet. Created
// and owned by the frame's splitter; holds the document without owning it.
#pragma once

#include <wx/panel.h>

#include "app/IdleTicker.h"
#include "app/TimedPane.h"

class CMainFrame;
class FrameDocument;

class CRZBasicFrameworkView : public wxPanel, public TimedPane {
public:
  CRZBasicFrameworkView(wxWindow* parent, CMainFrame& frame, FrameDocument& document);

  // Registers with the frame, which starts the timers once all panes have.
  void OnInitialUpdate();
  // The refresh from the document on every panel tick.
  void UpdatePanel();

  void StartTimer(int id, int periodMs) override;
  void StopTimer(int id) override;

private:
  CMainFrame& m_frame;
  FrameDocument* m_pDoc;
  IdleTicker m_ticker;
};
