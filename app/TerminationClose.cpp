#include "app/TerminationClose.h"

#include <algorithm>
#include <cstdio>

#include "platform/UserInterface.h"

TerminationClose::TerminationClose(Host& host)
    : m_host(host), m_signals(std::make_unique<platform::TerminationSignals>()) {
  if (!m_signals->IsInstalled()) {
    m_error = m_signals->Error();
    m_signals.reset();
  }
}

TerminationClose::~TerminationClose() = default;

void TerminationClose::TakeSignals() {
  if (!m_signals) return;
  const int signal = m_signals->TakeSignal();
  // Already closing: the close runs to its end whatever arrives meanwhile.
  if (signal == 0 || m_signal != 0) return;
  m_signal = signal;
  std::fprintf(stderr, "Trelvan: %s received: closing the program; the plan of an open case is saved first.\n",
               platform::TerminationSignals::SignalName(signal).c_str());
  std::fflush(stderr);
  platform::SetUserInterface(nullptr);
  Continue();
}

bool TerminationClose::CloseHasBegun() {
  TakeSignals();
  return m_signal != 0;
}

bool TerminationClose::EnterDialog(void* dialog) {
  // Nobody may be waiting for an answer once the program is ending.
  if (m_signal != 0) return false;
  m_dialogs.push_back(OpenDialog{dialog, false});
  return true;
}

void TerminationClose::ExitDialog(void* dialog) {
  const auto it = std::find_if(m_dialogs.rbegin(), m_dialogs.rend(),
                               [dialog](const OpenDialog& open) { return open.dialog == dialog; });
  if (it != m_dialogs.rend()) m_dialogs.erase(std::next(it).base());
  // The code that showed the dialog goes on first; the rest of the close
  // runs once the loop turns again.
  if (m_signal != 0 && !m_closed) m_host.ContinueLater();
}

void TerminationClose::Continue() {
  if (m_closed || m_signal == 0) return;
  if (!m_dialogs.empty()) {
    // Ending an outer dialog's loop while an inner one runs would end the
    // inner one instead: the innermost goes first, and its exit comes back
    // here.
    OpenDialog& innermost = m_dialogs.back();
    if (innermost.cancelled) return;
    switch (m_host.CancelDialog(innermost.dialog)) {
    case Cancel::Done:
      innermost.cancelled = true;
      break;
    case Cancel::NotYet:
      m_host.ContinueLater();
      break;
    case Cancel::Never:
      // The close waits for the dialog's exit, but a user who cannot answer
      // it (a session that is ending) must still be able to end the program.
      innermost.cancelled = true;
      std::fprintf(stderr, "Trelvan: an open message box cannot be closed: the plan is saved once it is answered; "
                           "a second signal ends the program at once, without saving.\n");
      std::fflush(stderr);
      if (m_signals) m_signals->RestoreDefaults();
      break;
    }
    return;
  }
  m_closed = true;
  m_host.CloseMainWindow(m_signal);
  // The closing save is done (or has failed and been said).
  if (m_signals) m_signals->RestoreDefaults();
}
