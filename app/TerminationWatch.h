// TerminationWatch: ties the close on SIGTERM, SIGHUP and SIGINT
// (TerminationClose, which says the order) to the toolkit: it watches the
// signals' pipe from the main loop (a source of the loop, so it is served
// inside a modal dialog's loop too), follows the modal dialogs through the
// toolkit's hook, cancels them, and runs the application's close of the main
// window.
//
// Owned by the application from the main window's creation until the
// document is gone: after File > Exit, a signal during the document's
// destruction is caught and left unread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/event.h>
#include <wx/evtloopsrc.h>
#include <wx/modalhook.h>

#include "app/TerminationClose.h"

class TerminationWatch : public wxEvtHandler,
                         private wxEventLoopSourceHandler,
                         private wxModalDialogHook,
                         private TerminationClose::Host {
public:
  // close: the unattended close of the main window; runs at most once, on
  // the user-interface thread, with the signal that started it.
  explicit TerminationWatch(std::function<void(int signal)> close);
  ~TerminationWatch() override;

  // False when the signals could not be caught (they then end the program
  // as before); Error() says why.
  bool IsWatching() const { return m_source != nullptr; }
  const std::string& Error() const { return m_error; }
  // Whether a signal has started the close, one not read yet included
  // (TerminationClose::CloseHasBegun).
  bool CloseHasBegun() { return m_sequence.CloseHasBegun(); }

private:
  void OnReadWaiting() override { m_sequence.TakeSignals(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

  TerminationClose::Cancel CancelDialog(void* dialog) override;
  void ContinueLater() override;
  void CloseMainWindow(int signal) override;

  std::function<void(int)> m_close;
  TerminationClose m_sequence;
  std::unique_ptr<wxEventLoopSource> m_source;
  std::string m_error;
};
