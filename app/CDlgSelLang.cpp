/*
 * Language dialog. It fills the drop-down with the table's display names, preselects the current
 * language, and on accept copies the chosen index into m_nSel.
 */
#include "app/CDlgSelLang.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "app/DialogLayout.h"
#include "app/LangStringTable.h"

namespace {
constexpr int IDC_COMBO_LANG = 1054;
}

CDlgSelLang::CDlgSelLang(wxWindow* parent, int currentLang)
    : wxDialog(parent, wxID_ANY, "Select Language"), m_langIds(LangStringTable::DialogLanguageIds()),
      m_langNames(LangStringTable::DialogLanguageNames()) {
  // Child controls belong to the dialog, which destroys them.
  auto* label = new wxStaticText(this, wxID_ANY, "Please select your language");
  m_comboLang = new wxChoice(this, IDC_COMBO_LANG);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");

  // Names are appended in m_langNames order, so a selection index picks the entry at the same
  // position in m_langIds.
  for (const std::string& name : m_langNames) m_comboLang->Append(wxString::FromUTF8(name.c_str()));
  m_comboLang->SetSelection(LangStringTable::DialogInitialSelection(currentLang));

  SetClientSizeInDialogUnits(*this, 139, 72);
  PlaceInDialogUnits(*this, *label, 23, 15, 92, 8);
  PlaceInDialogUnits(*this, *m_comboLang, 7, 30, 124, 12);
  PlaceInDialogUnits(*this, *ok, 15, 50, 50, 14);
  PlaceInDialogUnits(*this, *cancel, 69, 50, 50, 14);
  // Return accepts the preselected language (on GTK a focused drop-down list
  // would open on Return instead).
  ok->SetDefault();
  ok->SetFocus();
  CentreOnScreen();
}

bool CDlgSelLang::TransferDataFromWindow() {
  // wxChoice returns wxNOT_FOUND (-1) when nothing is selected, and m_nSel takes that value as it
  // is.
  m_nSel = m_comboLang->GetSelection();
  return true;
}
