/*
 * Builds the About box with the icon, the product name and version, and OK, each placed in dialog
 * units so that the layout follows the dialog font.
 */
#include "app/CAboutDlg.h"

#include <algorithm>
#include <string>

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/AppIcon.h"
#include "app/AppIds.h"
#include "app/DialogLayout.h"

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("バージョン情報 RZBasicFramework")) {
  // The icon area is 20 x 20 dialog units in pixels; taking the smaller side keeps the drawn icon
  // square.
  const wxSize iconSize = ConvertDialogToPixels(wxSize(20, 20));
  const int side = std::min(iconSize.x, iconSize.y);
  // Child controls belong to the dialog, which destroys them.
  auto* icon = new wxStaticBitmap(this, wxID_ANY, AppIconBitmap(side));
  const std::string about = std::string(PRODUCT_NAME) + " Version " + PRODUCT_VERSION;
  auto* text = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(about.c_str()));
  auto* ok = new wxButton(this, wxID_OK, "OK");

  SetClientSizeInDialogUnits(*this, 235, 55);
  PlaceInDialogUnits(*this, *icon, 11, 17, 20, 20);
  PlaceInDialogUnits(*this, *text, 40, 10, 119, 8);
  PlaceInDialogUnits(*this, *ok, 178, 7, 50, 16);
  // OK is default and focused, so Return closes the box at once.
  ok->SetDefault();
  ok->SetFocus();
  CentreOnParent();
}
