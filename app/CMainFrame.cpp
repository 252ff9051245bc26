#include "app/CMainFrame.h"

#include <dlfcn.h>
#include <string>

#include <wx/accel.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "app/AppIcon.h"
#include "app/AppIds.h"
#include "app/CRZBasicFrameworkView.h"
#include "app/FeatureViewCanvas.h"
#include "app/FrameDocumentAdapter.h"
#include "app/GLCanvasWindow.h"
#include "app/LangStringTable.h"
#include "app/OpenGLViewCanvas.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/UserInterface.h"
#include "render/GLCaseGraphics.h"

static_assert(ID_FILE_OPEN == wxID_OPEN && ID_FILE_SAVE == wxID_SAVE && ID_APP_EXIT == wxID_EXIT &&
              ID_APP_ABOUT == wxID_ABOUT);

namespace {

// Status bar: the message pane, then the Caps Lock, Num Lock and Scroll Lock
// indicators.
const char* const kIndicatorTexts[3] = {"CAP", "NUM", "SCRL"};
const wxKeyCode kIndicatorKeys[3] = {WXK_CAPITAL, WXK_NUMLOCK, WXK_SCROLL};

// The least size at which the toolkit can draw a scrolled pane: each scroll
// bar's least length beside the other bar's thickness. GTK asserts (a
// critical on stderr) when a scroll bar is given less. The pane's own
// requisition cannot say it: wxWidgets sets it to the size it last gave
// the pane. Zero where the toolkit cannot be asked.
wxSize ScrolledPaneLeastSize(wxWindow& pane) {
  struct Requisition {
    int width, height;
  };
  using GetBar = void* (*)(void*);
  using GetPreferredSize = void (*)(void*, Requisition*, Requisition*);
  static const auto horizontalBar = reinterpret_cast<GetBar>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_hscrollbar"));
  static const auto verticalBar = reinterpret_cast<GetBar>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_vscrollbar"));
  static const auto preferredSize =
      reinterpret_cast<GetPreferredSize>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_size"));
  void* scrolled = pane.GetHandle(); // a GtkScrolledWindow for a window with scroll bars
  if (!horizontalBar || !verticalBar || !preferredSize || !scrolled) return wxSize(0, 0);
  Requisition h{0, 0};
  Requisition v{0, 0};
  if (void* bar = horizontalBar(scrolled)) preferredSize(bar, &h, nullptr);
  if (void* bar = verticalBar(scrolled)) preferredSize(bar, &v, nullptr);
  return wxSize(h.width + v.width, v.height + h.height);
}

} // namespace

CMainFrame::CMainFrame(FrameDocumentAdapter& document, LangStringTable& languages)
    : m_doc(document), m_languages(languages), m_controller(&document),
      m_repairTicker(*this, TIMER_VIEW_REPAIR, [this] { m_controller.RepairViews(); }) {}

CMainFrame::~CMainFrame() {
  // The views (children, destroyed after this) take their contexts with
  // them: the document must not reach them through the case graphics.
  if (m_caseGraphics) m_doc.Document().SetCaseGraphics(nullptr);
}

ControlPanelController* CMainFrame::ControlPanel() { return m_pControlView ? &m_pControlView->Controller() : nullptr; }

wxString CMainFrame::Caption() {
  return wxString::FromUTF8((std::string(PRODUCT_NAME) + " ver " + PRODUCT_VERSION).c_str());
}

bool CMainFrame::CreateFrame() {
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const FrameController::WindowRect r = FrameController::InitialWindowRect(screen.width, screen.height);
  if (!Create(nullptr, wxID_ANY, Caption(), wxPoint(r.x, r.y), wxSize(r.width, r.height))) return false;
  SetIcon(AppIcon());
#ifdef __WXGTK__
  // wxGTK would otherwise hold the first show back until the window manager
  // tells the decorations' size, making the window system's window at once
  // at a makeshift size. A frame maximised before that is mapped with the
  // makeshift size as its normal one (un-maximising it left 131x25, the
  // menu bar alone, with GTK criticals), and until then the views have no
  // window to draw in. Shown at once, the frame has the prepared size
  // from its first map; the decorations are added around it.
  m_deferShow = false;
#endif

  // Menus own their items; the menu bar owns the menus and the frame the bar.
  auto* file = new wxMenu;
  file->Append(MenuIdOfCommand(ID_OPEN_RAW_DATA), "Open the Mandibular Raw Data(&O)");
  file->Append(MenuIdOfCommand(ID_OPEN_PROFILE), "Open a saved profile");
  file->Append(MenuIdOfCommand(ID_SAVE_PROFILE_AS), "Save the profile as");
  file->AppendSeparator();
  file->Append(ID_APP_EXIT, "Exit application (&X)");
  auto* help = new wxMenu;
  help->Append(ID_SET_LANGUAGE, "Set Language");
  help->Append(ID_USAGE_WEB, "Usage(Web)");
  help->Append(ID_APP_ABOUT, "About Trelvan (&A)...");
  auto* bar = new wxMenuBar;
  bar->Append(file, "File (&F)");
  bar->Append(help, "Help (&H)");
  SetMenuBar(bar);

  // Ctrl+O opens a file; Ctrl+S is the generic save, which the application
  // answers by doing nothing.
  wxAcceleratorEntry keys[2];
  keys[0].Set(wxACCEL_CTRL, 'O', ID_FILE_OPEN);
  keys[1].Set(wxACCEL_CTRL, 'S', ID_FILE_SAVE);
  SetAcceleratorTable(wxAcceleratorTable(2, keys));

  if (!OnCreateClient()) return false;

  wxStatusBar* status = CreateStatusBar(4);
  if (!status) return false;
  int widths[4] = {-1, 0, 0, 0};
  for (int i = 0; i < 3; ++i) widths[i + 1] = status->GetTextExtent(kIndicatorTexts[i]).x + 16;
  status->SetStatusWidths(4, widths);
  status->SetStatusText("Ready", 0);
  UpdateLockIndicators();

  Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
  Bind(wxEVT_ACTIVATE, &CMainFrame::OnActivate, this);
  // The menu bar's menus and the views' popup menus alike reach the frame.
  Bind(wxEVT_MENU_OPEN, &CMainFrame::OnMenuOpen, this);
  Bind(wxEVT_MENU_CLOSE, &CMainFrame::OnMenuClose, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    QueueViewsReadyCheck();
    e.Skip();
  });
  m_viewsReadyDeadline.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (!m_onViewsReady) return;
    m_onViewsReady = nullptr;
    const std::function<void()> giveUp = std::move(m_onViewsNeverReady);
    m_onViewsNeverReady = nullptr;
    if (giveUp) giveUp();
  });
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateOpenCommand, this, MenuIdOfCommand(ID_OPEN_RAW_DATA));
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateOpenCommand, this, MenuIdOfCommand(ID_OPEN_PROFILE));
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateSaveProfileAs, this, MenuIdOfCommand(ID_SAVE_PROFILE_AS));
  for (int command : {ID_OPEN_RAW_DATA, ID_OPEN_PROFILE, ID_SAVE_PROFILE_AS})
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { m_doc.OnCommand(CommandOfMenuId(e.GetId())); },
        MenuIdOfCommand(command));
  Bind(wxEVT_MENU, &CMainFrame::OnUsageWeb, this, ID_USAGE_WEB);
  Bind(wxEVT_MENU, &CMainFrame::OnSetLanguage, this, ID_SET_LANGUAGE);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, ID_APP_EXIT);
  return true;
}

bool CMainFrame::OnCreateClient() {
  // One row of three columns: a splitter for the panel and the rest, and in
  // the rest one for the two 3-D views. The panes never collapse.
  m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
  m_pSplitter->SetMinimumPaneSize(1);
  m_pControlView = new CRZBasicFrameworkView(m_pSplitter, *this, m_doc);
  m_pViewSplitter =
      new wxSplitterWindow(m_pSplitter, wxID_ANY, wxDefaultPosition, wxSize(800, 800), wxSP_3D | wxSP_LIVE_UPDATE);
  m_pViewSplitter->SetMinimumPaneSize(1);
  // Both views draw with one pixel format; the fibula view's context shares
  // the objects of the main view's.
  const wxGLAttributes pixelFormat = GLCanvasWindow::ViewPixelFormat();
  m_pOpenGLView = new OpenGLViewCanvas(m_pViewSplitter, *this, m_doc, pixelFormat);
  if (!m_pOpenGLView->HasContext()) {
    platform::UI().ShowMessage("Cannot create the OpenGL context of the main view.");
    return false;
  }
  m_pFeatureView = new FeatureViewCanvas(m_pViewSplitter, *this, m_doc, pixelFormat, m_pOpenGLView->Context());
  if (!m_pFeatureView->HasContext()) {
    platform::UI().ShowMessage("Cannot create the OpenGL context of the fibula view.");
    return false;
  }
  // A view's window is made when the toolkit realises the canvas.
  for (wxWindow* view : {static_cast<wxWindow*>(m_pOpenGLView), static_cast<wxWindow*>(m_pFeatureView)})
    view->Bind(wxEVT_CREATE, [this](wxWindowCreateEvent& e) {
      QueueViewsReadyCheck();
      e.Skip();
    });
  m_caseGraphics = std::make_unique<GLCaseGraphics>(m_pOpenGLView->ViewWindow(), m_pFeatureView->ViewWindow());
  m_doc.Document().SetCaseGraphics(m_caseGraphics.get());
  // The creation sizes are only where the panes start: wxWidgets would keep
  // them as minimum sizes, which would pin the sashes.
  for (wxWindow* pane : {static_cast<wxWindow*>(m_pControlView), static_cast<wxWindow*>(m_pViewSplitter),
                         static_cast<wxWindow*>(m_pOpenGLView), static_cast<wxWindow*>(m_pFeatureView)})
    pane->SetMinSize(wxDefaultSize);
  return m_pViewSplitter->SplitVertically(m_pOpenGLView, m_pFeatureView, 600) &&
         m_pSplitter->SplitVertically(m_pControlView, m_pViewSplitter, 400);
}

void CMainFrame::InitialUpdate() {
  m_pControlView->OnInitialUpdate();
  m_pOpenGLView->OnInitialUpdate();
  m_pFeatureView->OnInitialUpdate();
  // The panel has laid its form out for the language's captions.
  LayoutPanes();
}

bool CMainFrame::EnsureViewsReady() {
  return m_pOpenGLView && m_pFeatureView && m_pOpenGLView->EnsureGLReady() &&
         m_pFeatureView->ViewWindow().CanMakeCurrent();
}

void CMainFrame::WhenViewsReady(std::function<void()> ready, std::function<void()> giveUp, int waitMs) {
  m_onViewsReady = std::move(ready);
  m_onViewsNeverReady = std::move(giveUp);
  m_viewsReadyDeadline.StartOnce(waitMs);
  QueueViewsReadyCheck();
}

void CMainFrame::QueueViewsReadyCheck() {
  // Never from inside the toolkit's realise or show: the check makes a
  // context current and its outcome may open a case.
  if (!m_onViewsReady || m_viewsReadyCheckQueued) return;
  m_viewsReadyCheckQueued = true;
  CallAfter(&CMainFrame::CheckViewsReady);
}

void CMainFrame::CheckViewsReady() {
  m_viewsReadyCheckQueued = false;
  if (!m_onViewsReady || IsBeingDeleted() || !EnsureViewsReady()) return;
  m_viewsReadyDeadline.Stop();
  const std::function<void()> ready = std::move(m_onViewsReady);
  m_onViewsReady = nullptr;
  m_onViewsNeverReady = nullptr;
  ready();
}

void CMainFrame::LayoutPanes() {
  if (!m_pSplitter || !m_pSplitter->IsShown()) return;
  const wxSize client = GetClientSize();
  const wxSize least = ScrolledPaneLeastSize(*m_pControlView);
  const FrameController::AreaSize area = FrameController::PaneArea(client.x, client.y, least.x, least.y);
  m_pSplitter->SetSize(area.width, area.height);
  // The panel's column widens to show its whole form where its share of the
  // width is a little short of it (the desktop's controls are wider than the
  // template's).
  const FrameController::PaneWidths w = FrameController::FittedPaneWidths(area.width, m_pControlView->NeededWidth());
  // The sashes take their own pixels: the fibula view gets what remains.
  m_pSplitter->SetSashPosition(w.panel);
  m_pViewSplitter->SetSashPosition(w.main);
}

void CMainFrame::OnSize(wxSizeEvent&) {
  // Not skipped: the default handler would size the only child, the
  // splitter, to the client area again, below the least size LayoutPanes
  // keeps.
  LayoutPanes();
}

void CMainFrame::OnActivate(wxActivateEvent& event) {
  if (!event.GetActive()) ++m_departures;
  if (!IsBeingDeleted()) m_controller.OnActivate(event.GetActive());
  event.Skip();
}

void CMainFrame::OnMenuOpen(wxMenuEvent& event) {
  ++m_openMenus;
  ++m_departures;
  event.Skip();
}

void CMainFrame::OnMenuClose(wxMenuEvent& event) {
  if (m_openMenus > 0) --m_openMenus;
  event.Skip();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
  // A failed save must be said while the user still sees the window, and
  // the user may keep it to save the plan elsewhere.
  if (m_controller.KeepOpenAfterClosingSave(event.CanVeto())) {
    event.Veto();
    return;
  }
  // The panes go with the window; the timers stop first so that no tick
  // reaches a pane being destroyed.
  m_controller.ForgetPanes();
  event.Skip(); // the default handler destroys the frame
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
  UpdateLockIndicators();
  event.Skip();
}

void CMainFrame::UpdateLockIndicators() {
  wxStatusBar* status = GetStatusBar();
  if (!status) return;
  // Each look-up asks the X server; idle events come after every timer tick.
  const wxLongLong now = wxGetLocalTimeMillis();
  if (now - m_lastLockCheck < 250) return;
  m_lastLockCheck = now;
  for (int i = 0; i < 3; ++i) {
    const wxString text = wxGetKeyState(kIndicatorKeys[i]) ? kIndicatorTexts[i] : "";
    if (status->GetStatusText(i + 1) != text) status->SetStatusText(text, i + 1);
  }
}

void CMainFrame::OnUpdateOpenCommand(wxUpdateUIEvent& event) { event.Enable(m_controller.IsOpenCommandEnabled()); }

void CMainFrame::OnUpdateSaveProfileAs(wxUpdateUIEvent& event) { event.Enable(m_controller.IsSaveProfileAsEnabled()); }

void CMainFrame::OnUsageWeb(wxCommandEvent&) { FrameController::OpenUsageWebPage(); }

void CMainFrame::OnSetLanguage(wxCommandEvent&) { m_languages.SelectLanguage(false); }
