// UserInterface: the window-system services that the document, the planning
// objects and the analysis ask for (message boxes, file dialogs, the window
// title, the clipboard, a web page), without naming the toolkit.
//
// The application installs its implementation once at start-up; tests
// install a recorder. Everything here is called on the user-interface thread.
// Until something is installed, a fallback writes messages to stderr and
// answers every question with "No" / "Cancel".
#pragma once

#include <string>

namespace platform {

// Caption of the information boxes.
inline constexpr const char* APP_CAPTION = "RZBasicFramework";

class UserInterface {
public:
  virtual ~UserInterface() = default;

  // Information box: OK button only, APP_CAPTION as caption, warning icon.
  virtual void ShowMessage(const std::string& text) = 0;
  // Confirmation box with its own caption, Yes and No, No as the default.
  // True for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
  // Dialog for opening an existing file. filter is in the "description|pattern||"
  // form; defaultExtension as given by the caller. True with the full path
  // when confirmed.
  virtual bool ChooseFileToOpen(const std::string& defaultExtension, const std::string& filter, std::string& path) = 0;
  // The profile-name dialog: true with the name as typed when confirmed (the
  // dialog itself refuses a blank name).
  virtual bool AskProfileName(std::string& name) = 0;
  virtual void SetMainWindowTitle(const std::string& title) = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  // Hands url to the desktop's web browser. False when nothing could be
  // asked to open it (no browser, no opener); the caller tells the user.
  virtual bool OpenWebPage(const std::string& url) = 0;
  // Long work on the user-interface thread: a busy cursor and statusText in
  // the status bar, shown at once; EndBusy puts back the normal cursor and
  // the idle text. Nothing by default (no window to show it in).
  virtual void BeginBusy(const std::string& /*statusText*/) {}
  virtual void EndBusy() {}
};

// BeginBusy for the lifetime of the object, EndBusy when it goes.
class BusyIndicator {
public:
  explicit BusyIndicator(const std::string& statusText);
  ~BusyIndicator();
  BusyIndicator(const BusyIndicator&) = delete;
  BusyIndicator& operator=(const BusyIndicator&) = delete;
};

// The installed implementation (never null: the fallback when none is).
UserInterface& UI();
// Installs ui (not owned; nullptr restores the fallback). Returns the
// previous one.
UserInterface* SetUserInterface(UserInterface* ui);

} // namespace platform
