#include "app/CRZBasicFrameworkView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AppIds.h"
#include "app/CMainFrame.h"
#include "app/CRZBasicFrameworkApp.h"
#include "app/ControlPanelTable.h"
#include "app/DocumentPanelServices.h"
#include "app/FrameDocumentAdapter.h"
#include "app/LangStringTable.h"
#include "app/WxUserInterface.h"

namespace {

wxString Wx(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

// The report's line ends are "\r\n"; a GTK text view shows "\r" as a glyph,
// so the multi-line field shows bare "\n" and gives "\r\n" back.
std::string ToDisplayLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

std::string FromDisplayLines(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

} // namespace

CRZBasicFrameworkView::CRZBasicFrameworkView(wxWindow* parent, CMainFrame& frame, FrameDocumentAdapter& document)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 800), wxVSCROLL | wxHSCROLL), m_frame(frame),
      m_ticker(*this, TIMER_CONTROL_PANEL, [this] { UpdatePanel(); }) {
  CreateControls();
  m_services = std::make_unique<DocumentPanelServices>(document.Document());
  m_controller = std::make_unique<ControlPanelController>(
      document.Document(), static_cast<ControlPanelController::Controls&>(*this),
      static_cast<ControlPanelController::Clipboard&>(*this), *m_services,
      [](int id) { return CRZBasicFrameworkApp::Get().m_pLangTable->GetString(id); });
  Bind(wxEVT_BUTTON, &CRZBasicFrameworkView::OnControl, this);
  Bind(wxEVT_CHECKBOX, &CRZBasicFrameworkView::OnControl, this);
  Bind(wxEVT_RADIOBUTTON, &CRZBasicFrameworkView::OnControl, this);
  Bind(wxEVT_SLIDER, &CRZBasicFrameworkView::OnSlider, this);
  if (const char* dump = std::getenv("TRELVAN_DUMP_LAYOUT")) m_layoutDumpPath = dump;
}

CRZBasicFrameworkView::~CRZBasicFrameworkView() = default;

void CRZBasicFrameworkView::CreateControls() {
  // The controls lie on one form of the table's size, which this window
  // scrolls when the pane is smaller. Children are owned by their parents.
  // Each group box is created before the controls it encloses, so that it
  // lies beneath them.
  m_form = new wxPanel(this, wxID_ANY);
  const wxSize formSize = m_form->ConvertDialogToPixels(wxSize(CONTROL_PANEL_WIDTH_DU, CONTROL_PANEL_HEIGHT_DU));
  // The form is measured in dialog units of the window's font; the texts use
  // a slightly smaller one, which leaves GTK's wider padding some room.
  const wxFont textFont = m_form->GetFont().Scaled(0.85f);
  for (const PanelControl& c : ControlPanelTable()) {
    const wxWindowID id = c.id == IDC_STATIC_UNNAMED ? wxID_ANY : c.id;
    const wxString text = Wx(c.text);
    wxWindow* w = nullptr;
    switch (c.kind) {
    case PanelControlKind::GroupBox:
      w = new wxStaticBox(m_form, id, text);
      break;
    case PanelControlKind::Button:
      w = new wxButton(m_form, id, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
      break;
    case PanelControlKind::Label:
      w = new wxStaticText(m_form, id, text, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
      break;
    case PanelControlKind::LabelCentre:
      w = new wxStaticText(m_form, id, text, wxDefaultPosition, wxDefaultSize,
                           wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
      break;
    case PanelControlKind::LabelRight:
      w = new wxStaticText(m_form, id, text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
      break;
    case PanelControlKind::Slider:
      w = new wxSlider(m_form, id, 0, 0, 100, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
      break;
    case PanelControlKind::CheckBox:
      w = new wxCheckBox(m_form, id, text);
      break;
    case PanelControlKind::Radio:
      w = new wxRadioButton(m_form, id, text, wxDefaultPosition, wxDefaultSize,
                            (c.flags & PANEL_GROUP_START) ? wxRB_GROUP : 0);
      break;
    case PanelControlKind::Edit:
      w = new wxTextCtrl(m_form, id, text);
      break;
    case PanelControlKind::EditReadOnly:
      w = new wxTextCtrl(m_form, id, text, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
      break;
    case PanelControlKind::EditMultiLine:
      w = new wxTextCtrl(m_form, id, text, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
      break;
    }
    w->SetFont(textFont);
    wxPoint at = m_form->ConvertDialogToPixels(wxPoint(c.x, c.y));
    wxSize size = m_form->ConvertDialogToPixels(wxSize(c.width, c.height));
    // GTK draws its buttons, boxes and edits with more padding than the form
    // allows for: a control that needs more height keeps its own, centred
    // on its row, so that nothing is drawn squeezed.
    const int needed = w->GetBestSize().y;
    if (c.kind != PanelControlKind::GroupBox && c.kind != PanelControlKind::EditMultiLine && needed > size.y) {
      at.y -= (needed - size.y) / 2;
      size.y = needed;
    }
    w->SetSize(at.x, at.y, size.x, size.y);
    if (c.flags & PANEL_DISABLED) w->Enable(false);
    if (c.flags & PANEL_HIDDEN) w->Show(false);
    if (c.id != IDC_STATIC_UNNAMED) m_controls[c.id] = w;
  }
  m_form->SetMinSize(formSize);
  m_form->SetSize(formSize);
  auto* sizer = new wxBoxSizer(wxVERTICAL); // owned by this window
  sizer->Add(m_form, 0);
  SetSizer(sizer);
  FitInside();
  SetScrollRate(8, 8);
}

void CRZBasicFrameworkView::OnInitialUpdate() {
  m_controller->OnInitialUpdate();
  m_frame.Controller().SetControlView(this);
  m_frame.StartViewTimers();
}

void CRZBasicFrameworkView::UpdatePanel() {
  m_controller->UpdatePanel();
  if (!m_layoutDumpPath.empty()) DumpLayout();
}

void CRZBasicFrameworkView::DumpLayout() {
  const wxRect form = m_form->GetScreenRect();
  const wxRect pane(GetScreenPosition(), GetClientSize());
  if (form == m_dumpedFormRect && pane == m_dumpedPaneRect) return;
  // Written aside and renamed, so that a reader never sees half a file.
  const std::string part = m_layoutDumpPath + ".part";
  {
    std::ofstream out(part, std::ios::trunc);
    out << "0 " << pane.x << ' ' << pane.y << ' ' << pane.width << ' ' << pane.height << '\n';
    for (const auto& [id, w] : m_controls) {
      const wxRect r = w->GetScreenRect();
      out << id << ' ' << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height << '\n';
    }
    if (!out) return;
  }
  if (std::rename(part.c_str(), m_layoutDumpPath.c_str()) != 0) return;
  m_dumpedFormRect = form;
  m_dumpedPaneRect = pane;
}

void CRZBasicFrameworkView::StartTimer(int id, int periodMs) {
  if (id == TIMER_CONTROL_PANEL) m_ticker.Start(periodMs);
}

void CRZBasicFrameworkView::StopTimer(int id) {
  if (id == TIMER_CONTROL_PANEL) m_ticker.Stop();
}

void CRZBasicFrameworkView::OnControl(wxCommandEvent& event) {
  if (!m_controller->OnCommand(event.GetId())) event.Skip();
}

void CRZBasicFrameworkView::OnSlider(wxCommandEvent&) { m_controller->OnHScroll(); }

// ---- The controls by id ----

wxWindow* CRZBasicFrameworkView::Control(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

std::string CRZBasicFrameworkView::GetText(int id) const {
  wxWindow* w = Control(id);
  if (auto* edit = wxDynamicCast(w, wxTextCtrl)) {
    const std::string text = edit->GetValue().utf8_string();
    return edit->IsMultiLine() ? FromDisplayLines(text) : text;
  }
  return w ? w->GetLabel().utf8_string() : std::string();
}

void CRZBasicFrameworkView::SetText(int id, const std::string& text) {
  wxWindow* w = Control(id);
  if (auto* edit = wxDynamicCast(w, wxTextCtrl)) {
    const wxString shown = Wx(edit->IsMultiLine() ? ToDisplayLines(text) : text);
    // Rewriting an unchanged field would move its caret and repaint it.
    if (edit->GetValue() != shown) edit->ChangeValue(shown);
  } else if (w && w->GetLabel() != Wx(text)) {
    w->SetLabel(Wx(text));
  }
}

int CRZBasicFrameworkView::GetCheck(int id) const {
  wxWindow* w = Control(id);
  if (auto* check = wxDynamicCast(w, wxCheckBox)) return check->GetValue() ? 1 : 0;
  if (auto* radio = wxDynamicCast(w, wxRadioButton)) return radio->GetValue() ? 1 : 0;
  return 0;
}

void CRZBasicFrameworkView::SetCheck(int id, int value) {
  wxWindow* w = Control(id);
  if (auto* check = wxDynamicCast(w, wxCheckBox)) check->SetValue(value != 0);
  // A radio button is cleared by selecting its partner.
  if (auto* radio = wxDynamicCast(w, wxRadioButton); radio && value) radio->SetValue(true);
}

void CRZBasicFrameworkView::Enable(int id, bool enable) {
  if (wxWindow* w = Control(id)) w->Enable(enable);
}

void CRZBasicFrameworkView::SetSliderRange(int id, int minimum, int maximum) {
  if (auto* slider = wxDynamicCast(Control(id), wxSlider)) slider->SetRange(minimum, maximum);
}

void CRZBasicFrameworkView::SetSliderSteps(int id, int tickFrequency, int pageSize, int lineSize) {
  auto* slider = wxDynamicCast(Control(id), wxSlider);
  if (!slider) return;
  slider->SetPageSize(pageSize);
  slider->SetLineSize(lineSize);
  // GTK draws a mark at every tick it is given, whatever the slider's style:
  // a slider without tick marks must get none.
  if (slider->HasFlag(wxSL_AUTOTICKS)) slider->SetTickFreq(tickFrequency);
}

int CRZBasicFrameworkView::GetSliderPos(int id) const {
  auto* slider = wxDynamicCast(Control(id), wxSlider);
  return slider ? slider->GetValue() : 0;
}

void CRZBasicFrameworkView::SetSliderPos(int id, int position) {
  auto* slider = wxDynamicCast(Control(id), wxSlider);
  if (!slider) return;
  slider->SetValue(std::clamp(position, slider->GetMin(), slider->GetMax()));
}

bool CRZBasicFrameworkView::SetText(const std::string& text) { return WxUserInterface::PlaceTextOnClipboard(text); }
