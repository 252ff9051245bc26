#include "app/CRZBasicFrameworkView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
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
#include <wx/time.h>

#include "app/AppIds.h"
#include "app/CMainFrame.h"
#include "app/CRZBasicFrameworkApp.h"
#include "app/ControlPanelTable.h"
#include "app/DocumentPanelServices.h"
#include "app/FrameDocumentAdapter.h"
#include "app/LangStringTable.h"
#include "app/PanelLayout.h"
#include "app/WheelNotches.h"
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

// Sets the step of a toolkit scroll bar's arrows and keys (pixels). The
// functions are looked up at run time: the program links the toolkit only
// through wxWidgets. Without them the bar keeps the step it has.
void SetScrollBarLineStep(GtkRange* bar, int step) {
  using GetAdjustment = void* (*)(GtkRange*);
  using SetStepIncrement = void (*)(void*, double);
  static const auto getAdjustment = reinterpret_cast<GetAdjustment>(dlsym(RTLD_DEFAULT, "gtk_range_get_adjustment"));
  static const auto setStepIncrement =
      reinterpret_cast<SetStepIncrement>(dlsym(RTLD_DEFAULT, "gtk_adjustment_set_step_increment"));
  if (!bar || !getAdjustment || !setStepIncrement) return;
  if (void* adjustment = getAdjustment(bar)) setStepIncrement(adjustment, step);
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
  Bind(wxEVT_SCROLLWIN_LINEUP, &CRZBasicFrameworkView::OnLineStep, this);
  Bind(wxEVT_SCROLLWIN_LINEDOWN, &CRZBasicFrameworkView::OnLineStep, this);
  if (const char* dump = std::getenv("TRELVAN_DUMP_LAYOUT")) m_layoutDumpPath = dump;
}

CRZBasicFrameworkView::~CRZBasicFrameworkView() = default;

void CRZBasicFrameworkView::CreateControls() {
  // The controls lie on one form, which this window scrolls when the pane
  // is smaller. Children are owned by their parents. Each group box is
  // created before the controls it encloses, so that it lies beneath them.
  m_form = new wxPanel(this, wxID_ANY);
  // The template's font size: the desktop's default font is larger, and
  // dialog units taken from it would make the form a fifth larger than the
  // template means it to be.
  wxFont font = m_form->GetFont();
  font.SetPointSize(kTemplatePointSize);
  m_form->SetFont(font);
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
      w->Bind(wxEVT_MOUSEWHEEL, &CRZBasicFrameworkView::OnSliderWheel, this);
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
    w->SetFont(font);
    if (c.flags & PANEL_DISABLED) w->Enable(false);
    if (c.flags & PANEL_HIDDEN) w->Show(false);
    m_windows.push_back(w);
    if (c.id != IDC_STATIC_UNNAMED) m_controls[c.id] = w;
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL); // owned by this window
  sizer->Add(m_form, 0);
  SetSizer(sizer);
  m_form->Bind(wxEVT_MOUSEWHEEL, &CRZBasicFrameworkView::OnWheel, this);
  Bind(wxEVT_MOUSEWHEEL, &CRZBasicFrameworkView::OnWheel, this);
  LayOutControls();
}

namespace {

// What a field has to show whole: the widest value its owner writes there.
wxString WidestValue(int id) {
  switch (id) {
  case IDC_EDIT_STRETCH:
    return "-10.5";
  case IDC_EDIT_FPS:
    return "999.999";
  default:
    return "000.0";
  }
}

} // namespace

void CRZBasicFrameworkView::LayOutControls() {
  int letters = 0;
  int lineHeight = 0;
  m_form->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &letters, &lineHeight);
  const DialogBase base{(letters / 26 + 1) / 2, lineHeight};
  const std::vector<PanelControl>& table = ControlPanelTable();
  std::vector<PanelSize> needed(table.size(), PanelSize{0, 0});
  for (std::size_t i = 0; i < table.size(); ++i) {
    wxWindow* w = m_windows[i];
    wxSize size;
    switch (table[i].kind) {
    case PanelControlKind::Label:
    case PanelControlKind::LabelCentre:
    case PanelControlKind::LabelRight: {
      // The scan range and MaxTH captions change with their values: room
      // for one more digit.
      const bool valued = table[i].id == IDC_STATIC_SCAN_RANGE || table[i].id == IDC_STATIC_MAX_THRESHOLD;
      size = w->GetTextExtent(w->GetLabel() + (valued ? "0" : ""));
      size.x += 2;
      break;
    }
    case PanelControlKind::Edit:
    case PanelControlKind::EditReadOnly:
      size = static_cast<wxTextCtrl*>(w)->GetSizeFromTextSize(w->GetTextExtent(WidestValue(table[i].id)).x);
      break;
    case PanelControlKind::Slider:
    case PanelControlKind::EditMultiLine:
    case PanelControlKind::GroupBox:
      break;
    default:
      w->InvalidateBestSize();
      size = w->GetBestSize();
      break;
    }
    needed[i] = {size.x, size.y};
  }
  const PanelPixelLayout layout = LayOutPanel(table, base, needed);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const PanelRect& r = layout.rects[i];
    m_windows[i]->SetSize(r.x, r.y, r.width, r.height);
  }
  const wxSize formSize(layout.form.width, layout.form.height);
  m_form->SetMinSize(formSize);
  m_form->SetSize(formSize);
  // A wheel notch and a line step scroll by a row of controls. The scroll
  // position is kept in pixels: the toolkit counts the scroll range in whole
  // units (the form's length rounded up, the pane's rounded down), so with
  // coarser units a pane widened until the form nearly fitted kept up to two
  // units of its scroll offset and hid the controls' left edges for a few
  // pixels of the form's empty right margin.
  m_rowStep = DialogYToPixels(kRowStepDu, base);
  SetScrollRate(1, 1);
  FitInside();
  m_dumpedFormRect = wxRect(); // the controls have moved on the form
}

int CRZBasicFrameworkView::NeededWidth() const {
  // Beside the form, the pane's border and a vertical scroll bar that takes
  // room of its own (GTK's overlay bars take none).
  return m_form->GetSize().x + GetSize().x - GetClientSize().x;
}

void CRZBasicFrameworkView::AdjustScrollbars() {
  wxScrolledWindow::AdjustScrollbars();
  // wxWidgets has just set the scroll bars' line step to one scroll unit, a
  // pixel: Ctrl with an arrow key steps by a row instead, as a wheel notch
  // does, and a held arrow scrolls a row in about 20 frames. Page steps stay
  // a page, and the toolkit keeps every step within the range. A step the
  // toolkit animates reaches the panel as moves of the bar, which it
  // follows; one it makes at once, as a line step (OnLineStep).
  if (m_rowStep > 0)
    for (GtkRange* bar : m_scrollBar) SetScrollBarLineStep(bar, m_rowStep);
}

void CRZBasicFrameworkView::OnLineStep(wxScrollWinEvent& event) {
  // wxWidgets would scroll a line step by one scroll unit, a pixel, and set
  // the bar back there, which is what the toolkit's row-sized step came to
  // whenever it was not animated: animations off in the desktop's settings,
  // or a frame so late that the animation ended at once.
  const int orient = event.GetOrientation();
  int unitX = 0;
  int unitY = 0;
  GetScrollPixelsPerUnit(&unitX, &unitY);
  const int unit = orient == wxHORIZONTAL ? unitX : unitY;
  if (unit <= 0 || m_rowStep <= 0) {
    event.Skip();
    return;
  }
  int x = 0;
  int y = 0;
  GetViewStart(&x, &y);
  const int lines = event.GetEventType() == wxEVT_SCROLLWIN_LINEDOWN ? 1 : -1;
  const int last = GetScrollRange(orient) - GetScrollThumb(orient);
  const int to = LineStepPosition(orient == wxHORIZONTAL ? x : y, lines, std::max(1, m_rowStep / unit), last);
  if (orient == wxHORIZONTAL)
    Scroll(to, -1);
  else
    Scroll(-1, to);
}

void CRZBasicFrameworkView::OnInitialUpdate() {
  m_controller->OnInitialUpdate();
  // The language's captions are in place now: lay out for them.
  LayOutControls();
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
    out << "0 " << pane.x << ' ' << pane.y << ' ' << pane.width << ' ' << pane.height << ' ' << form.x << ' ' << form.y
        << ' ' << form.width << ' ' << form.height << '\n';
    const std::vector<PanelControl>& table = ControlPanelTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (!m_windows[i]->IsShown()) continue;
      const wxRect r = m_windows[i]->GetScreenRect();
      out << table[i].id << ' ' << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height << '\n';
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

void CRZBasicFrameworkView::OnWheel(wxMouseEvent& event) {
  const bool horizontal = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
  const int notches = TakeWheelNotches(event, horizontal ? m_wheelRotationX : m_wheelRotationY);
  m_lastPanelWheel = wxGetLocalTimeMillis();
  if (notches == 0) return;
  int stepX = 0;
  int stepY = 0;
  GetScrollPixelsPerUnit(&stepX, &stepY);
  int x = 0;
  int y = 0;
  GetViewStart(&x, &y);
  // Up and right are positive rotations; the view moves the other way.
  if (horizontal && stepX > 0)
    Scroll(x + notches * m_rowStep / stepX, -1);
  else if (!horizontal && stepY > 0)
    Scroll(-1, y - notches * m_rowStep / stepY);
}

void CRZBasicFrameworkView::OnSliderWheel(wxMouseEvent& event) {
  // A slider that the panel scrolls under the pointer must not take the
  // wheel meant for the panel: it takes it only when the user has put the
  // focus on it, and not while the panel is being scrolled.
  auto* slider = wxDynamicCast(event.GetEventObject(), wxWindow);
  const bool scrolling = wxGetLocalTimeMillis() - m_lastPanelWheel < kWheelLatchMs;
  if (slider && slider->HasFocus() && !scrolling) {
    event.Skip();
    return;
  }
  OnWheel(event);
}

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
