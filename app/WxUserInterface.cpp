#include "app/WxUserInterface.h"

#include <memory>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/CRZDlgProfName.h"

namespace {

wxString Wx(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

// The main window once it is shown; before that dialogs have no owner.
wxWindow* DialogOwner() {
  wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  return (top && top->IsShown()) ? top : nullptr;
}

// The main frame's message pane, when the frame has a status bar.
void SetStatusText(const wxString& text) {
  auto* frame = wxDynamicCast(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxFrame);
  wxStatusBar* status = frame ? frame->GetStatusBar() : nullptr;
  if (!status) return;
  status->SetStatusText(text, 0);
  status->Update();
}

} // namespace

void WxUserInterface::BeginBusy(const std::string& statusText) {
  wxBeginBusyCursor();
  SetStatusText(Wx(statusText));
}

void WxUserInterface::EndBusy() {
  SetStatusText("Ready");
  wxEndBusyCursor();
}

void WxUserInterface::ShowMessage(const std::string& text) {
  wxMessageDialog box(DialogOwner(), Wx(text), platform::APP_CAPTION, wxOK | wxICON_WARNING);
  box.ShowModal();
}

bool WxUserInterface::AskYesNo(const std::string& text, const std::string& caption) {
  wxMessageDialog box(DialogOwner(), Wx(text), Wx(caption), wxYES_NO | wxNO_DEFAULT | wxICON_NONE);
  return box.ShowModal() == wxID_YES;
}

bool WxUserInterface::ChooseFileToOpen(const std::string& /*defaultExtension*/, const std::string& filter,
                                       std::string& path) {
  // An open dialog takes existing files only, so a default extension has
  // nothing to add.
  wxFileDialog dialog(DialogOwner(), "Open", wxEmptyString, wxEmptyString, Wx(DialogFilter(filter)),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return false;
  path = dialog.GetPath().utf8_string();
  return !path.empty();
}

bool WxUserInterface::AskProfileName(std::string& name) {
  CRZDlgProfName dialog(DialogOwner());
  if (dialog.ShowModal() != wxID_OK) return false;
  name = dialog.m_strProfName;
  return true;
}

void WxUserInterface::SetMainWindowTitle(const std::string& title) {
  if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) top->SetLabel(Wx(title));
}

void WxUserInterface::SetClipboardText(const std::string& text) { PlaceTextOnClipboard(text); }

bool WxUserInterface::PlaceTextOnClipboard(const std::string& text) {
  wxClipboardLocker lock(wxTheClipboard);
  if (!lock) return false;
  // The clipboard takes ownership of the data object.
  if (!wxTheClipboard->SetData(std::make_unique<wxTextDataObject>(Wx(text)).release())) return false;
  // Keep the text available after the program ends.
  wxTheClipboard->Flush();
  return true;
}

bool WxUserInterface::OpenWebPage(const std::string& url) {
  // A failed launch is also logged by the toolkit, on the terminal only
  // (our log target); the caller's message in the window is the one the
  // user sees, so the log line is held back.
  wxLogNull noLog;
  return wxLaunchDefaultBrowser(Wx(url));
}

std::string WxUserInterface::DialogFilter(const std::string& filter) {
  std::string f = filter;
  while (!f.empty() && f.back() == '|') f.pop_back();
  return f.empty() ? std::string("All Files (*.*)|*") : f;
}
