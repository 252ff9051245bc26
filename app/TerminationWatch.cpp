#include "app/TerminationWatch.h"

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>

#include "platform/UserInterface.h"

namespace {

// A message box of this toolkit is not a dialog of wxWidgets' own loop: GTK
// runs it (gtk_dialog_run) and only a response ends it. The toolkit is
// loaded with the program; its headers are not needed for one call.
using DialogResponseFunction = void (*)(void* gtkDialog, int responseId);
constexpr int kGtkResponseDeleteEvent = -4; // the window's close box: Cancel / No

DialogResponseFunction ToolkitDialogResponse() {
  static const auto respond = reinterpret_cast<DialogResponseFunction>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
  return respond;
}

} // namespace

TerminationWatch::TerminationWatch(std::function<void(int signal)> close)
    : m_signals(std::make_unique<platform::TerminationSignals>()), m_close(std::move(close)) {
  if (!m_signals->IsInstalled()) {
    m_error = m_signals->Error();
    m_signals.reset();
    return;
  }
  m_source.reset(wxEventLoopBase::AddSourceForFD(m_signals->ReadFd(), this, wxEVENT_SOURCE_INPUT));
  if (!m_source) {
    // Caught signals that nobody reads would never end the program.
    m_error = "the main loop cannot watch the signal pipe";
    m_signals.reset();
    return;
  }
  Register();
}

TerminationWatch::~TerminationWatch() {
  // The source first: the loop must not call a handler being destroyed.
  m_source.reset();
}

void TerminationWatch::OnReadWaiting() {
  const int signal = m_signals->TakeSignal();
  // Already closing: the close runs to its end whatever arrives meanwhile.
  if (signal == 0 || m_signal != 0) return;
  m_signal = signal;
  std::fprintf(stderr, "Trelvan: %s received: closing the program; the plan of an open case is saved first.\n",
               platform::TerminationSignals::SignalName(signal).c_str());
  std::fflush(stderr);
  platform::SetUserInterface(nullptr);
  ContinueClose();
}

int TerminationWatch::Enter(wxDialog* dialog) {
  // Nobody may be waiting for an answer once the program is ending.
  if (m_signal != 0) return wxID_CANCEL;
  m_dialogs.push_back(OpenDialog{dialog, false});
  return wxID_NONE;
}

void TerminationWatch::Exit(wxDialog* dialog) {
  const auto it = std::find_if(m_dialogs.rbegin(), m_dialogs.rend(),
                               [dialog](const OpenDialog& open) { return open.dialog == dialog; });
  if (it != m_dialogs.rend()) m_dialogs.erase(std::next(it).base());
  // The code that showed the dialog goes on first; the rest of the close
  // runs once the loop turns again.
  if (m_signal != 0 && !m_closed) CallAfter(&TerminationWatch::ContinueClose);
}

void TerminationWatch::ContinueClose() {
  if (m_closed) return;
  if (!m_dialogs.empty()) {
    // Ending an outer dialog's loop while an inner one runs would end the
    // inner one instead: the innermost goes first, and its Exit comes back
    // here.
    OpenDialog& innermost = m_dialogs.back();
    if (innermost.cancelled) return;
    switch (CancelDialog(*innermost.dialog)) {
    case Cancel::Done:
      innermost.cancelled = true;
      break;
    case Cancel::NotYet:
      CallAfter(&TerminationWatch::ContinueClose);
      break;
    case Cancel::Never: // only its user can end it: the close waits for its Exit
      break;
    }
    return;
  }
  m_closed = true;
  m_close(m_signal);
  // A closed window is deleted, and the main loop ends, on the loop's next
  // idle turn; nothing else may come to start one.
  wxWakeUpIdle();
  // The closing save is done (or has failed and been said).
  m_signals->RestoreDefaults();
}

TerminationWatch::Cancel TerminationWatch::CancelDialog(wxDialog& dialog) {
  if (dialog.IsModal()) {
    dialog.EndModal(wxID_CANCEL);
    return Cancel::Done;
  }
  if (wxDynamicCast(&dialog, wxMessageDialog)) {
    const DialogResponseFunction respond = ToolkitDialogResponse();
    if (!respond) return Cancel::Never;
    if (!dialog.GetHandle()) return Cancel::NotYet;
    respond(dialog.GetHandle(), kGtkResponseDeleteEvent);
    return Cancel::Done;
  }
  // Entered but its loop has not started yet.
  return Cancel::NotYet;
}
