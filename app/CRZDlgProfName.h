// CRZDlgProfName: the modal profile-name dialog of File > Save the profile
// as: one edit for the name, OK and Cancel. OK refuses a name that is blank
// or cannot be a file name in the case folder (a message; the dialog stays
// open with the text as typed). Built on the caller's stack; after OK,
// m_strProfName holds the name as typed.
#pragma once

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

class CRZDlgProfName : public wxDialog {
public:
  explicit CRZDlgProfName(wxWindow* parent);

  std::string m_strProfName;

private:
  void OnBnClickedOk(wxCommandEvent& event);

  wxTextCtrl* m_editName = nullptr; // owned by the dialog
};
