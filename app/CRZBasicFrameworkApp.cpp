#include "app/CRZBasicFrameworkApp.h"

#include "analysis/AnalysisEngine.h"

#include <cstdio>
#include <vector>

#include <wx/log.h>
#include <wx/weakref.h>

#include "app/AppIds.h"
#include "app/AppStartup.h"
#include "app/CAboutDlg.h"
#include "app/CDlgSelLang.h"
#include "app/CMainFrame.h"
#include "app/DocumentOpener.h"
#include "app/FrameDocumentAdapter.h"
#include "app/IdleTicker.h"
#include "app/TerminationWatch.h"
#include "app/WxUserInterface.h"
#include "plan/CRZBasicFrameworkDoc.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"
#include "render/GLEntryPoints.h"
#include "render/GLFatal.h"

namespace {

// A graphics card that lacks what the views need ends the program after
// this box.
void ShowFatalGLMessage(const std::string& message) { platform::UI().ShowMessage(message); }

// How long a case named on the command line waits for the 3-D views before
// the start-up says it was not opened.
constexpr int kViewsReadyWaitMs = 5000;

} // namespace

CRZBasicFrameworkApp::CRZBasicFrameworkApp()
    : m_pLangTable(std::make_unique<LangStringTable>()), m_ui(std::make_unique<WxUserInterface>()) {
  m_pLangTable->SetHost(this);
}

CRZBasicFrameworkApp::~CRZBasicFrameworkApp() {
  // After a failed start-up OnExit does not run.
  if (&platform::UI() == m_ui.get()) platform::SetUserInterface(nullptr);
}

int CRZBasicFrameworkApp::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SIZE || type == wxEVT_PAINT) IdleTicker::NoteToolkitActivity();
  return Event_Skip;
}

CRZBasicFrameworkApp& CRZBasicFrameworkApp::Get() { return static_cast<CRZBasicFrameworkApp&>(*wxTheApp); }

bool CRZBasicFrameworkApp::OnInit() {
  // wxWidgets' own command-line parser would refuse the file argument; the
  // shell reads the arguments itself.
  SetAppDisplayName(platform::APP_CAPTION);
  // Library diagnostics go to the terminal, never into pop-up boxes.
  std::unique_ptr<wxLog> previousLog(wxLog::SetActiveTarget(std::make_unique<wxLogStderr>().release()));
  platform::SetUserInterface(m_ui.get());

  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(argv[i].utf8_string());
  const AppStartup::ShellCommand command = AppStartup::ParseCommandLine(args);

  AppStartup startup(platform::ProgramFolder(), platform::DocumentsFolder(), AppStartup::DefaultAppDataFolder());
  if (!startup.Run(*m_pLangTable, m_strUserIniPath)) return false;

  // The views' contexts are made by GLX (this wxWidgets has no EGL canvas):
  // OpenGL entry points are looked up there.
  UseGLXProcLookup();
  SetFatalMessageHandler(&ShowFatalGLMessage);

  InstallAnalysis();

  // The shell's new document: the document, then the frame with its panes,
  // then the panes' initial updates (which start the timers).
  m_pDocument = std::make_unique<CRZBasicFrameworkDoc>();
  m_pFrameDocument = std::make_unique<FrameDocumentAdapter>(*m_pDocument);
  m_pMainFrame = new CMainFrame(*m_pFrameDocument, *m_pLangTable); // a top-level window owns itself
  if (!m_pMainFrame->CreateFrame()) {
    m_pMainFrame->Destroy();
    m_pMainFrame = nullptr;
    return false;
  }
  SetTopWindow(m_pMainFrame);
  m_pMainFrame->InitialUpdate();

  // Before the frame existed a signal could only end a program with nothing
  // to save; from now on it closes the frame as a close that cannot be
  // refused, whose save says a failure on stderr.
  m_termination = std::make_unique<TerminationWatch>([frame = wxWeakRef<CMainFrame>(m_pMainFrame)](int) {
    // A frame closed already (File > Exit whose question the signal
    // answered) has saved.
    if (frame && !frame->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(frame.get())) frame->Close(true);
  });
  if (!m_termination->IsWatching())
    std::fprintf(stderr, "Trelvan: SIGTERM, SIGHUP and SIGINT will end the program without saving the plan (%s).\n",
                 m_termination->Error().c_str());

  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { OnAppAbout(); }, ID_APP_ABOUT);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { DocumentOpener::OnFileOpen(*m_pFrameDocument); }, ID_FILE_OPEN);
  // The generic save has nothing to write (the plan lives in the profile),
  // and writing the document out would replace the opened volume file.
  Bind(
      wxEVT_MENU, [](wxCommandEvent&) {}, ID_FILE_SAVE);

  // Maximised only once shown: the window system's window is then mapped at
  // the prepared size and the window manager keeps that as the size to
  // restore. Maximised before the map, icewm takes the maximised size as the
  // normal one, and un-maximising leaves the frame filling the screen.
  m_pMainFrame->Show(true);
  m_pMainFrame->Maximize(true);
  m_pMainFrame->Update();
  m_pMainFrame->EnsureViewsReady();

  // Opening a case sets the main window's title and needs both views'
  // contexts, so a file named on the command line waits until the views
  // have their windows (under a window manager that may be well after Show).
  if (command.openFile) {
    const std::string path = command.path;
    // A signal during start-up (read or still in its pipe) has begun the
    // close: a case opened now would be loaded for nothing and its profile
    // written at exit.
    auto closing = [this] { return !m_pFrameDocument || (m_termination && m_termination->CloseHasBegun()); };
    m_pMainFrame->WhenViewsReady(
        [this, path, closing] {
          if (!closing()) DocumentOpener::OpenDocumentFile(*m_pFrameDocument, path);
        },
        [path, closing] {
          if (!closing()) platform::UI().ShowMessage("The 3-D views are not ready: " + path + " was not opened.");
        },
        kViewsReadyWaitMs);
  }
  return true;
}

int CRZBasicFrameworkApp::OnExit() {
  // The frame and its views are gone by now; the document follows them.
  m_pMainFrame = nullptr;
  m_pFrameDocument.reset();
  m_pDocument.reset();
  m_termination.reset();
  m_pLangTable.reset();
  platform::SetUserInterface(nullptr);
  return wxApp::OnExit();
}

void CRZBasicFrameworkApp::OnAppAbout() {
  CAboutDlg about(GetTopWindow());
  about.ShowModal();
}

bool CRZBasicFrameworkApp::RunLanguageDialog(int currentLang, int& selectedIndex) {
  wxWindow* owner = GetTopWindow();
  CDlgSelLang dialog(owner && owner->IsShown() ? owner : nullptr, currentLang);
  if (dialog.ShowModal() != wxID_OK) return false;
  selectedIndex = dialog.m_nSel;
  return true;
}

void CRZBasicFrameworkApp::CloseMainWindow() {
  if (wxWindow* top = GetTopWindow()) top->Close();
}
