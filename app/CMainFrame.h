// CMainFrame: the program's single main window: caption, menu bar, the two
// accelerators, status bar, and the client area split into the control
// panel, the main view and the fibula view side by side. It keeps the pane
// proportions, runs the three view timers, starts and stops the analysis
// worker as it gains and loses activation, has the views draw again what
// they lost while those timers are stopped, enables the File commands,
// handles the usage page and the language command, and tells the start-up
// when both views can draw.
//
// Created by the application object and owned by wxWidgets (it is a
// top-level window); the panes are its children. The protocol itself lives
// in FrameController; this class forwards the window's events to it. It
// owns the case graphics of the two views' contexts and registers them in
// the document while the views exist.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <wx/frame.h>
#include <wx/timer.h>

#include "app/AppIds.h"
#include "app/FrameController.h"
#include "app/IdleTicker.h"

class wxSplitterWindow;
class CRZBasicFrameworkView;
class FeatureViewCanvas;
class FrameDocumentAdapter;
class ControlPanelController;
class GLCaseGraphics;
class LangStringTable;
class OpenGLViewCanvas;

class CMainFrame : public wxFrame {
public:
  CMainFrame(FrameDocumentAdapter& document, LangStringTable& languages);
  ~CMainFrame() override;

  // Creates the window with its menus, accelerators, status bar and panes.
  // False when a part cannot be made.
  bool CreateFrame();
  // The panes' initial updates: each registers; the last one starts the timers.
  void InitialUpdate();
  // Once the window is shown: sets up the main view's context. False when
  // either 3-D view cannot take its context (a case cannot be loaded then).
  bool EnsureViewsReady();
  // Runs ready once both 3-D views can take their contexts (EnsureViewsReady):
  // checked from the event loop, first at once and then whenever a view's
  // window has been made or the frame shown, since a window manager may map
  // the frame well after Show. When waitMs pass without that, runs giveUp
  // instead. One wait at a time; the frame's destruction drops it.
  void WhenViewsReady(std::function<void()> ready, std::function<void()> giveUp, int waitMs);

  // A 3-D view lost its picture (an exposure) or its size changed: the
  // views are drawn again from the idle step once the toolkit has been
  // quiet for a tick period, also while the view timers are stopped.
  void RequestViewRepair() { m_repairTicker.RequestOnce(TIMER_PERIOD_MS); }

  void StartViewTimers() { m_controller.StartViewTimers(); }
  void StopViewTimers() { m_controller.StopViewTimers(); }
  FrameController& Controller() { return m_controller; }
  // Whether the frame controller last saw the window activated.
  bool IsFrameActivated() const { return m_controller.IsActive(); }
  // The user works in the frame: it is the active window and none of its
  // menus (the menu bar's or a popup) is open, so pointer moves over a view
  // are moves in that view. (A menu leaves the frame active.)
  bool IsUserInFrame() { return IsActive() && m_openMenus == 0; }
  // How often the user has left the frame so far (it was deactivated or a
  // menu opened): a view that finds a new count knows that the user was
  // elsewhere since it last looked, also when it had no tick meanwhile.
  uint64_t Departures() const { return m_departures; }
  // The control panel's logic; null before the panel exists.
  ControlPanelController* ControlPanel();

  // The frame's caption: product name, "ver" and the version.
  static wxString Caption();

private:
  bool OnCreateClient();
  void LayoutPanes();
  void QueueViewsReadyCheck();
  void CheckViewsReady();
  void UpdateLockIndicators();

  void OnSize(wxSizeEvent& event);
  void OnActivate(wxActivateEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnMenuClose(wxMenuEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnUpdateOpenCommand(wxUpdateUIEvent& event);
  void OnUpdateSaveProfileAs(wxUpdateUIEvent& event);
  void OnUsageWeb(wxCommandEvent& event);
  void OnSetLanguage(wxCommandEvent& event);

  FrameDocumentAdapter& m_doc;
  LangStringTable& m_languages;
  FrameController m_controller;
  IdleTicker m_repairTicker; // one tick per repair request, never periodic
  std::unique_ptr<GLCaseGraphics> m_caseGraphics;
  // Child windows, owned by wxWidgets through their parents.
  wxSplitterWindow* m_pSplitter = nullptr;     // panel | rest
  wxSplitterWindow* m_pViewSplitter = nullptr; // main view | fibula view
  CRZBasicFrameworkView* m_pControlView = nullptr;
  OpenGLViewCanvas* m_pOpenGLView = nullptr;
  FeatureViewCanvas* m_pFeatureView = nullptr;
  wxLongLong m_lastLockCheck = 0; // milliseconds
  int m_openMenus = 0;            // menus shown now (a submenu counts on its own)
  uint64_t m_departures = 0;      // see Departures
  // The wait of WhenViewsReady: its two outcomes (empty when none waits),
  // whether a check is queued, and the one-shot timer that ends it.
  std::function<void()> m_onViewsReady;
  std::function<void()> m_onViewsNeverReady;
  bool m_viewsReadyCheckQueued = false;
  wxTimer m_viewsReadyDeadline;
};
