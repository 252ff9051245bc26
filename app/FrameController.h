// FrameController: the main frame's protocol without the window: which panes
// have registered, when the three view timers run, what activation and
// deactivation do to the timers and the analysis worker, how the views draw
// again a picture lost while the timers are stopped, which File commands
// are enabled, the prepared window size, the pane proportions and the
// Help menu's usage web page.
//
// The frame (CMainFrame) owns one and forwards its events to it. The
// document and the panes are not owned; the frame forgets the panes
// (ForgetPanes) before they are destroyed.
#pragma once

class FrameDocument;
class TimedPane;

class FrameController {
public:
  struct WindowRect {
    int x, y, width, height;
  };
  struct PaneWidths {
    int panel, main, feature;
  };
  struct AreaSize {
    int width, height;
  };

  explicit FrameController(FrameDocument* document) : m_pDoc(document) {}

  // Each pane registers from its initial update, then calls StartViewTimers.
  void SetControlView(TimedPane* pane) { m_pControlView = pane; }
  void SetOpenGLView(TimedPane* pane) { m_pOpenGLView = pane; }
  void SetFeatureView(TimedPane* pane) { m_pFeatureView = pane; }
  // Stops the timers (when they run) and forgets the three panes.
  void ForgetPanes();

  // Starts timer 1 on the main view, 3 on the fibula view and 2 on the
  // panel, every 30 ms, once all three panes have registered; does nothing
  // while they run.
  void StartViewTimers();
  // Stops the three timers when all three panes exist and the timers run.
  void StopViewTimers();

  // A 3-D view lost its picture or changed size. While the timers run,
  // their ticks draw it again; while they are stopped (the frame inactive),
  // the main view's and the fibula view's turns run once here, and once
  // more when a view found the other's turn and still needs its picture.
  void RepairViews();

  // Activation: starts a worker when the document has none, then the
  // timers. Deactivation: stops the timers and the worker, unless the
  // automatic search runs.
  void OnActivate(bool active);

  // The close of the window: stops the worker and saves the plan. A failed
  // save that loses changes is always said, naming the file and the reason,
  // even when it was said before; where the close can be refused the user
  // may keep the window open, make room or make the folder writable and
  // save again. Where it cannot (a termination signal) the failure is only
  // said, and nothing is asked. (The document answers a failed save of a
  // plan without changes as saved: nothing is lost.) True: the window stays
  // (the worker runs again); false: it may close.
  bool KeepOpenAfterClosingSave(bool canKeepOpen);

  bool IsActive() const { return m_bActive; }
  bool TimersRunning() const { return m_bTimersRunning; }

  // "Open the Mandibular Raw Data" and "Open a saved profile": while no case
  // is loaded. "Save the profile as": while one is.
  bool IsOpenCommandEnabled() const;
  bool IsSaveProfileAsEnabled() const;

  // Help > Usage(Web): the usage page in the desktop's web browser; where
  // no browser can be asked to open it, an information box says so and
  // names the address.
  static void OpenUsageWebPage();

  // The window before it is maximised: at (0, 0), as wide as the screen but
  // at most 1240, as high as the screen minus 35 but at most 900.
  static WindowRect InitialWindowRect(int screenWidth, int screenHeight);
  // Ideal column widths for a client width: 28 %, 52 % and 20 %, truncated.
  static PaneWidths IdealPaneWidths(int clientWidth);
  // The column widths used for a client width when the panel needs
  // panelNeeded pixels to show its whole form: the ideal widths while the
  // panel's share is enough; else the panel takes what it needs, up to a
  // third of the client width, and the two views share the rest in their
  // ideal proportion (52 : 20, the fibula view taking what remains).
  static PaneWidths FittedPaneWidths(int clientWidth, int panelNeeded);
  // The area the three columns are laid out in for a client area: the
  // client area, but no lower than the panel's least height and no narrower
  // than the least width whose ideal panel column is the panel's least
  // width. A smaller frame shows part of the columns rather than squeezing
  // the panel below what the toolkit can draw (its scroll bars' least
  // lengths).
  static AreaSize PaneArea(int clientWidth, int clientHeight, int panelLeastWidth, int panelLeastHeight);

private:
  bool AllPanesRegistered() const { return m_pOpenGLView && m_pFeatureView && m_pControlView; }

  TimedPane* m_pOpenGLView = nullptr;
  TimedPane* m_pFeatureView = nullptr;
  TimedPane* m_pControlView = nullptr;
  FrameDocument* m_pDoc = nullptr;
  bool m_bTimersRunning = false;
  bool m_bActive = false;
};
