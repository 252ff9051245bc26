/*
 * Builds the profile-name dialog in code: it creates OK, Cancel, the name edit and its label, then
 * sizes and places them in dialog units. OK goes through a name check that either shows the
 * refusal and keeps the dialog open, or stores the typed text and ends the modal loop with
 * wxID_OK. Cancel keeps wxDialog's own handling.
 */
#include "app/CRZDlgProfName.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/DialogLayout.h"
#include "app/ProfileNameCheck.h"
#include "platform/UserInterface.h"

namespace {
constexpr int IDC_EDIT_PROFILE_NAME = 1000;
}

CRZDlgProfName::CRZDlgProfName(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Dialog") {
  // Child controls belong to the dialog, which destroys them; created in tab order.
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, wxString::FromUTF8("キャンセル"));
  m_editName = new wxTextCtrl(this, IDC_EDIT_PROFILE_NAME, wxEmptyString);
  auto* label = new wxStaticText(this, wxID_ANY, "Profile Name");

  SetClientSizeInDialogUnits(*this, 161, 54);
  PlaceInDialogUnits(*this, *ok, 49, 33, 50, 14);
  PlaceInDialogUnits(*this, *cancel, 103, 33, 50, 14);
  PlaceInDialogUnits(*this, *m_editName, 53, 14, 99, 15);
  PlaceInDialogUnits(*this, *label, 9, 16, 43, 15);
  ok->SetDefault();
  m_editName->SetFocus();
  // Bound for wxID_OK only; the handler never skips the event, so the dialog's default OK handling
  // does not run and the dialog closes only through EndModal below.
  Bind(wxEVT_BUTTON, &CRZDlgProfName::OnBnClickedOk, this, wxID_OK);
  CentreOnParent();
}

void CRZDlgProfName::OnBnClickedOk(wxCommandEvent&) {
  const std::string typed = m_editName->GetValue().utf8_string();
  // An empty refusal means the name passes; otherwise the message is shown and the edit keeps the
  // text as typed.
  const std::string refusal = ProfileNameRefusal(typed);
  if (!refusal.empty()) {
    platform::UI().ShowMessage(refusal);
    return;
  }
  m_strProfName = typed;
  EndModal(wxID_OK);
}
