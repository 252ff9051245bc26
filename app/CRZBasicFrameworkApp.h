// CRZBasicFrameworkApp: the program's application object and single-document
// shell. Start-up resolves the paths and folders and chooses the language
// (AppStartup), creates the document, the main frame with its panes, runs
// the panes' initial updates and shows the frame maximised; a file named on
// the command line is then opened like the open command does once both 3-D
// views can take their contexts (or a message says it was not, when they
// cannot within a few seconds), unless a signal has begun the close
// meanwhile. At exit the
// document goes after the frame, then the language table. Once the frame
// exists, SIGTERM, SIGHUP and SIGINT close it as File > Exit does, without
// asking anything (TerminationWatch).
//
// Owns the language table, the document (with the shell's view of it) and
// the window-system services it installs; the frame belongs to wxWidgets.
#pragma once

#include <memory>
#include <string>

#include <wx/app.h>

#include "app/LangStringTable.h"

class CMainFrame;
class CRZBasicFrameworkDoc;
class FrameDocumentAdapter;
class TerminationWatch;
class WxUserInterface;

class CRZBasicFrameworkApp : public wxApp, private LangStringTable::Host {
public:
  CRZBasicFrameworkApp();
  ~CRZBasicFrameworkApp() override;

  bool OnInit() override;
  int OnExit() override;
  // Sees every event first: size and paint events hold the view ticks back
  // until the window has settled (IdleTicker). Filters nothing out.
  int FilterEvent(wxEvent& event) override;

  // The About box.
  void OnAppAbout();

  static CRZBasicFrameworkApp& Get();

  std::unique_ptr<LangStringTable> m_pLangTable;
  // Full path of the per-user INI file; empty until start-up.
  std::string m_strUserIniPath;

private:
  std::string& UserIniPath() override { return m_strUserIniPath; }
  bool RunLanguageDialog(int currentLang, int& selectedIndex) override;
  void CloseMainWindow() override;

  std::unique_ptr<WxUserInterface> m_ui;
  std::unique_ptr<CRZBasicFrameworkDoc> m_pDocument;
  std::unique_ptr<FrameDocumentAdapter> m_pFrameDocument;
  CMainFrame* m_pMainFrame = nullptr; // owned by wxWidgets
  std::unique_ptr<TerminationWatch> m_termination;
};
