// CDlgSelLang: the modal language dialog ("Select Language"): a drop-down
// list of the languages in display order with OK and Cancel. Built on the
// caller's stack by the language table's host; after OK, m_nSel is the index
// of the chosen entry in m_langIds.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

class wxChoice;

class CDlgSelLang : public wxDialog {
public:
  // currentLang: the table's current language, preselected.
  CDlgSelLang(wxWindow* parent, int currentLang);

  bool TransferDataFromWindow() override;

  wxChoice* m_comboLang = nullptr; // owned by the dialog
  int m_nSel = 0;
  std::vector<int> m_langIds;
  std::vector<std::string> m_langNames;
};
