// TerminationClose: the order in which SIGTERM, SIGHUP and SIGINT
// (shutdown, logout, Ctrl+C in the terminal) close the program as File > Exit
// does, unattended: the plan is saved and nothing is asked that could hold up
// the end of a session. It owns the caught signals
// (platform::TerminationSignals); TerminationWatch ties it to the toolkit's
// main loop and modal dialogs through the Host below. On the first signal,
// on the user-interface thread:
//   1. every message from then on goes to stderr and every question is
//      answered No (the stderr fallback of platform::UI()), and no further
//      modal dialog opens;
//   2. the modal dialogs that are open are cancelled, innermost first, each
//      once the one above it has returned, so that the code that showed
//      them unwinds before the window goes;
//   3. the host closes the main window as a close that cannot be refused,
//      whose save reports a failure through the fallback.
// Signals that arrive before the closing save has finished are ignored; after
// it the three signals take their default action again, so that a further
// one ends a shut-down that does not finish (the plan is on disk by then).
// A dialog that cannot be cancelled leaves the close waiting for its user;
// the signals then take their default action at once, so that a second one
// still ends the program.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ProcessSignals.h"

class TerminationClose {
public:
  enum class Cancel {
    Done,   // the dialog's loop will end; its exit follows
    NotYet, // try again on the next turn of the loop
    Never,  // only its user can end it
  };

  class Host {
  public:
    virtual ~Host() = default;
    // Ends the modal loop of `dialog` (as given to EnterDialog) with Cancel.
    virtual Cancel CancelDialog(void* dialog) = 0;
    // Calls Continue() once the main loop turns again.
    virtual void ContinueLater() = 0;
    // The unattended close of the main window; called at most once.
    virtual void CloseMainWindow(int signal) = 0;
  };

  // Catches the signals; when that fails they keep ending the program as
  // before, IsCatching() is false and Error() says why.
  explicit TerminationClose(Host& host);
  ~TerminationClose();
  TerminationClose(const TerminationClose&) = delete;
  TerminationClose& operator=(const TerminationClose&) = delete;

  bool IsCatching() const { return m_signals != nullptr; }
  const std::string& Error() const { return m_error; }
  // The pipe end the main loop watches for reading; -1 when not catching.
  int ReadFd() const { return m_signals ? m_signals->ReadFd() : -1; }

  // Puts back the signals' earlier dispositions (they end the program again)
  // when nothing can read the pipe.
  void StopCatching() { m_signals.reset(); }

  // Takes what arrived in the pipe; the first signal starts the close.
  void TakeSignals();
  // Whether a signal has started the close. A signal that arrived but has
  // not been taken yet (the main loop has not turned since) is taken first,
  // so that work which must not run once the program is ending (opening a
  // case named on the command line) can ask before it starts.
  bool CloseHasBegun();

  // A modal dialog is about to run its loop: false when it must not (the
  // program is ending; it is then answered Cancel at once).
  bool EnterDialog(void* dialog);
  // A modal dialog that EnterDialog let run has returned.
  void ExitDialog(void* dialog);
  // Cancels the innermost open dialog, or closes when none is left.
  void Continue();

private:
  struct OpenDialog {
    void* dialog;
    bool cancelled; // or waiting for its user
  };

  Host& m_host;
  std::unique_ptr<platform::TerminationSignals> m_signals; // null when not catching
  std::vector<OpenDialog> m_dialogs;                       // outermost first
  std::string m_error;
  int m_signal = 0; // the first signal; 0 until one arrives
  bool m_closed = false;
};
