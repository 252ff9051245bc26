// FrameDocument: what the application shell (frame, view timers, the views'
// render turns, the open command) needs of the one document. The shell owns
// the document and hands the frame and the views a non-owning pointer; they
// are destroyed before it.
//
// Everything is called on the user-interface thread. The worker operations
// follow the document's rules: at most one worker exists, and StopWorker
// returns only after the worker thread has ended (the caller holds no lock).
#pragma once

#include <cstdint>
#include <string>

class FrameDocument {
public:
  // Values of the render turn: which 3-D view draws on its next tick.
  static constexpr int RENDER_TURN_MAIN = 1;
  static constexpr int RENDER_TURN_FEATURE = 2;

  virtual ~FrameDocument() = default;

  // A case is loaded (the fibula view clears it while it draws).
  virtual bool IsCaseReady() const = 0;
  virtual void SetCaseReady(bool ready) = 0;
  // A case was loaded; unlike IsCaseReady it stays set while the views and
  // the worker pause (the fibula view drawing, the save-as dialog).
  virtual bool IsCaseLoaded() const = 0;

  virtual int RenderTurn() const = 0;
  virtual void SetRenderTurn(int turn) = 0;
  // Main-view turns per second, shown on the control panel.
  virtual void SetFrameRate(float framesPerSecond) = 0;

  // The count of changes to what the 3-D views show (see LastDrawnFrame).
  virtual uint64_t ViewChangeCount() const = 0;
  // The worker's refresh request is pending: every turn draws until the
  // main view's frame withdraws it.
  virtual bool IsRefreshPending() const = 0;

  // The automatic search of the shape analysis.
  virtual bool IsShapeErrorEnabled() const = 0;
  virtual bool IsAutoSearchRunning() const = 0;
  // One search step on the user-interface thread; redraw comes in true and
  // is cleared when the step asks for no redraw of this frame.
  virtual void StepAutoSearch(bool& redraw) = 0;

  // Re-reads the performance-counter frequency the worker and the views use.
  virtual void RefreshPerfFrequency() = 0;
  virtual bool HasWorker() const = 0;
  // Starts the analysis worker when none exists (a start that fails leaves
  // none; the next activation tries again).
  virtual void StartWorker() = 0;
  // Tells the worker to stop and waits until it has ended; no worker after.
  virtual void StopWorker() = 0;

  // The framework's open of a named file (Ctrl+O, the command line): loads
  // the case with path as the mandible raw file. True when it loaded.
  virtual bool OpenDocument(const std::string& path) = 0;

  // The save of closing, done while the window is still there: stops the
  // worker and saves the plan when a case is loaded. False when the plan
  // could not be saved; failureText then names the file and the reason
  // (nothing has been shown).
  virtual bool SaveBeforeClose(std::string& failureText) = 0;
  // Runs one of the document's commands (its own command numbers, not the
  // menu identifiers). False when the document has no such command.
  virtual bool OnCommand(int commandId) = 0;
};
