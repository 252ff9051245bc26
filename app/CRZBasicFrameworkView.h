// CRZBasicFrameworkView: the control panel, the left pane of the main frame.
// Builds its controls from the panel's table (ControlPanelTable.h), lays them
// out from their dialog-unit rectangles in the template's 8-point font
// (PanelLayout.h), scrolls when the pane is smaller than the form (a row of
// controls per wheel notch and per line step of the scroll bars' arrows and
// keys; a slider takes the wheel only when focused),
// and forwards clicks, slider moves and its timer (TIMER_CONTROL_PANEL) to
// the panel's controller, to which it offers its controls by id and the
// clipboard. With TRELVAN_DUMP_LAYOUT=<file> in the environment it writes
// where its controls are on screen to that file (see DumpLayout), so that
// tests driving the real window can find them.
//
// Created and owned by the frame's splitter; holds the document without
// owning it. User-interface thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/longlong.h>
#include <wx/scrolwin.h>

#include "app/ControlPanelController.h"
#include "app/IdleTicker.h"
#include "app/TimedPane.h"

class CMainFrame;
class DocumentPanelServices;
class FrameDocumentAdapter;

class CRZBasicFrameworkView : public wxScrolledWindow,
                              public TimedPane,
                              private ControlPanelController::Controls,
                              private ControlPanelController::Clipboard {
public:
  CRZBasicFrameworkView(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document);
  ~CRZBasicFrameworkView() override;

  // Sets up the controls from the document and the language table, then
  // registers with the frame, which starts the timers once all panes have.
  void OnInitialUpdate();
  // The refresh from the document on every panel tick.
  void UpdatePanel();

  ControlPanelController& Controller() { return *m_controller; }
  // The pane width that shows the whole form side to side: the form's width
  // and whatever the pane's frame and vertical scroll bar take beside it.
  int NeededWidth() const;

  void StartTimer(int id, int periodMs) override;
  void StopTimer(int id) override;

private:
  void CreateControls();
  // Places the controls for their current captions (PanelLayout.h).
  void LayOutControls();
  void OnWheel(wxMouseEvent& event);
  void AdjustScrollbars() override;
  // A line step of the scroll bars (Ctrl with an arrow key): a row, within
  // the scroll range.
  void OnLineStep(wxScrollWinEvent& event);
  void OnSliderWheel(wxMouseEvent& event);
  void OnControl(wxCommandEvent& event);
  void OnSlider(wxCommandEvent& event);
  // Writes "id x y width height" (screen pixels) for every shown control
  // (id -1 for the labels without one), after a first line
  // "0 x y width height fx fy fwidth fheight" for the pane's visible area and
  // the whole form (its part outside the pane included), whenever the form
  // has moved on screen (window moved, resized or scrolled), the controls
  // have been laid out again or the pane has changed since the last time.
  void DumpLayout();

  wxWindow* Control(int id) const;
  std::string GetText(int id) const override;
  void SetText(int id, const std::string& text) override;
  int GetCheck(int id) const override;
  void SetCheck(int id, int value) override;
  void Enable(int id, bool enable) override;
  void SetSliderRange(int id, int minimum, int maximum) override;
  void SetSliderSteps(int id, int tickFrequency, int pageSize, int lineSize) override;
  int GetSliderPos(int id) const override;
  void SetSliderPos(int id, int position) override;
  bool SetText(const std::string& text) override; // the clipboard

  // The form's template font, and how far a wheel notch or a line step
  // scrolls: a row of controls.
  static constexpr int kTemplatePointSize = 8;
  static constexpr int kRowStepDu = 20;
  // A wheel turn within this time of the last one that scrolled the panel
  // scrolls it on, even over a focused slider.
  static constexpr long kWheelLatchMs = 600;

  CMainFrame& m_frame;
  wxWindow* m_form = nullptr;          // the form the controls lie on, owned by this window
  std::map<int, wxWindow*> m_controls; // children, owned by this window
  std::vector<wxWindow*> m_windows;    // the same and the labels without an id, in the table's order
  int m_rowStep = 0;                   // pixels per wheel notch and line step
  // Wheel rotation not yet scrolled (a touchpad turns by less than a notch),
  // and when the wheel last scrolled the panel (ms).
  int m_wheelRotationX = 0;
  int m_wheelRotationY = 0;
  wxLongLong m_lastPanelWheel = 0;
  std::unique_ptr<DocumentPanelServices> m_services;
  std::unique_ptr<ControlPanelController> m_controller;
  IdleTicker m_ticker;
  std::string m_layoutDumpPath; // empty: no dump
  wxRect m_dumpedFormRect;      // screen rectangles of the form and of the pane's
  wxRect m_dumpedPaneRect;      // visible area at the last dump
};
