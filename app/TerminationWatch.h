// TerminationWatch: SIGTERM, SIGHUP and SIGINT (shutdown, logout, Ctrl+C in
// the terminal) close the program as File > Exit does, unattended: the plan
// is saved and nothing is asked that could hold up the end of a session.
//
// The signals are caught by platform::TerminationSignals, whose pipe this
// object watches from the toolkit's main loop (a source of the loop, so it
// is served inside a modal dialog's loop too). On the first signal, on the
// user-interface thread:
//   1. every message from then on goes to stderr and every question is
//      answered No (the stderr fallback of platform::UI()), and no further
//      modal dialog opens;
//   2. the modal dialogs that are open are cancelled, innermost first, each
//      once the one above it has returned, so that the code that showed
//      them unwinds before the window goes;
//   3. close runs: the application closes its main window as a close that
//      cannot be refused, whose save reports a failure through the
//      fallback, naming the file and the reason.
// Signals that arrive before the closing save has finished are ignored; after
// it the three signals take their default action again, so that a further
// one ends a shut-down that does not finish (the plan is on disk by then).
//
// Owned by the application from the main window's creation until the
// document is gone: after File > Exit, a signal during the document's
// destruction is caught and left unread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/evtloopsrc.h>
#include <wx/modalhook.h>

#include "platform/ProcessSignals.h"

class TerminationWatch : public wxEvtHandler, private wxEventLoopSourceHandler, private wxModalDialogHook {
public:
  // close: the unattended close of the main window; runs at most once, on
  // the user-interface thread, with the signal that started it.
  explicit TerminationWatch(std::function<void(int signal)> close);
  ~TerminationWatch() override;

  // False when the signals could not be caught (they then end the program
  // as before); Error() says why.
  bool IsWatching() const { return m_source != nullptr; }
  const std::string& Error() const { return m_error; }

private:
  struct OpenDialog {
    wxDialog* dialog;
    bool cancelled;
  };
  enum class Cancel { Done, NotYet, Never };

  void OnReadWaiting() override;
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

  // Cancels the innermost open dialog, or closes when none is left.
  void ContinueClose();
  static Cancel CancelDialog(wxDialog& dialog);

  std::unique_ptr<platform::TerminationSignals> m_signals; // null when not watching
  std::unique_ptr<wxEventLoopSource> m_source;
  std::function<void(int)> m_close;
  std::vector<OpenDialog> m_dialogs; // outermost first
  std::string m_error;
  int m_signal = 0; // the first signal; 0 until one arrives
  bool m_closed = false;
};
