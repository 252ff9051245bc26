#include "app/TerminationWatch.h"

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>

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
    : m_close(std::move(close)), m_sequence(*this) {
  if (!m_sequence.IsCatching()) {
    m_error = m_sequence.Error();
    return;
  }
  m_source.reset(wxEventLoopBase::AddSourceForFD(m_sequence.ReadFd(), this, wxEVENT_SOURCE_INPUT));
  if (!m_source) {
    // Caught signals that nobody reads would never end the program.
    m_error = "the main loop cannot watch the signal pipe";
    m_sequence.StopCatching();
    return;
  }
  Register();
}

TerminationWatch::~TerminationWatch() {
  // The source first: the loop must not call a handler being destroyed.
  m_source.reset();
}

int TerminationWatch::Enter(wxDialog* dialog) { return m_sequence.EnterDialog(dialog) ? wxID_NONE : wxID_CANCEL; }

void TerminationWatch::Exit(wxDialog* dialog) { m_sequence.ExitDialog(dialog); }

void TerminationWatch::ContinueLater() {
  CallAfter([this] { m_sequence.Continue(); });
}

void TerminationWatch::CloseMainWindow(int signal) {
  m_close(signal);
  // A closed window is deleted, and the main loop ends, on the loop's next
  // idle turn; nothing else may come to start one.
  wxWakeUpIdle();
}

TerminationClose::Cancel TerminationWatch::CancelDialog(void* opened) {
  wxDialog& dialog = *static_cast<wxDialog*>(opened);
  if (dialog.IsModal()) {
    dialog.EndModal(wxID_CANCEL);
    return TerminationClose::Cancel::Done;
  }
  if (wxDynamicCast(&dialog, wxMessageDialog)) {
    const DialogResponseFunction respond = ToolkitDialogResponse();
    if (!respond) return TerminationClose::Cancel::Never;
    if (!dialog.GetHandle()) return TerminationClose::Cancel::NotYet;
    respond(dialog.GetHandle(), kGtkResponseDeleteEvent);
    return TerminationClose::Cancel::Done;
  }
  // Entered but its loop has not started yet.
  return TerminationClose::Cancel::NotYet;
}
