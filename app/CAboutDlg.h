// CAboutDlg: the About box: the program's icon, its name and version, and OK.
// Run modally on the caller's stack.
#pragma once

#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
public:
  explicit CAboutDlg(wxWindow* parent);
};
