// WxUserInterface: the window-system services of platform/UserInterface.h
// with wxWidgets: message boxes, the open-file dialog, the main window's
// title, the profile-name dialog, the clipboard and the web browser. The application object owns one
// and installs it at start-up, before anything can ask for a message.
// Dialogs are owned by the main window once it exists.
#pragma once

#include <string>

#include "platform/UserInterface.h"

class WxUserInterface final : public platform::UserInterface {
public:
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  bool ChooseFileToOpen(const std::string& defaultExtension, const std::string& filter, std::string& path) override;
  // The profile-name dialog (CRZDlgProfName).
  bool AskProfileName(std::string& name) override;
  void SetMainWindowTitle(const std::string& title) override;
  void SetClipboardText(const std::string& text) override;
  bool OpenWebPage(const std::string& url) override;
  // The busy cursor, and the text in the main frame's message pane (painted
  // at once: the event loop waits until the work is done).
  void BeginBusy(const std::string& statusText) override;
  void EndBusy() override;

  // The "description|pattern|description|pattern||" filter form as the
  // file dialog takes it: the same pairs without the closing "||".
  static std::string DialogFilter(const std::string& filter);
  // Places text on the clipboard; false when the clipboard cannot be opened
  // or refuses the text.
  static bool PlaceTextOnClipboard(const std::string& text);
};
