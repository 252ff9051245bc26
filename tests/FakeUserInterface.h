// A UserInterface for tests: records every message, title and dialog, and
// answers dialogs from queued replies. Installs itself for its lifetime.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/UserInterface.h"

// Each override appends what the code under test passed to a public member, then answers from the
// front of the matching deque and pops it; an empty deque answers false, as a cancel would, so
// replies must be queued before the call that asks. The constructor keeps the interface it
// replaced and the destructor puts it back, so fakes nested in one scope unwind in reverse order.
class FakeUserInterface : public platform::UserInterface {
public:
  FakeUserInterface() { m_previous = platform::SetUserInterface(this); }
  ~FakeUserInterface() override { platform::SetUserInterface(m_previous); }
  FakeUserInterface(const FakeUserInterface&) = delete;
  // Copying is deleted because each copy would restore m_previous again when destroyed.
  FakeUserInterface& operator=(const FakeUserInterface&) = delete;

  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    // The caption is prefixed so that a test can tell which question was asked.
    questions.push_back(caption + ": " + text);
    if (yesNoReplies.empty()) return false;
    const bool r = yesNoReplies.front();
    yesNoReplies.pop_front();
    return r;
  }
  bool ChooseFileToOpen(const std::string& ext, const std::string& filter, std::string& path) override {
    fileDialogs.push_back(ext + " " + filter);
    if (fileReplies.empty()) return false;
    path = fileReplies.front();
    fileReplies.pop_front();
    // An empty queued path still uses up its entry and overwrites path while returning false.
    return !path.empty();
  }
  bool AskProfileName(std::string& name) override {
    ++profileNameDialogs;
    if (profileNameReplies.empty()) return false;
    name = profileNameReplies.front();
    profileNameReplies.pop_front();
    return !name.empty();
  }
  void SetMainWindowTitle(const std::string& t) override { titles.push_back(t); }
  void SetClipboardText(const std::string& t) override { clipboard = t; }
  bool OpenWebPage(const std::string& url) override {
    webPages.push_back(url);
    // The URL is recorded even when webPageOpens makes the call report failure.
    return webPageOpens;
  }
  void BeginBusy(const std::string& text) override { busy.push_back("begin " + text); }
  void EndBusy() override { busy.push_back("end"); }

  std::vector<std::string> messages, questions, fileDialogs, titles, webPages;
  std::vector<std::string> busy; // "begin <status text>" and "end", in order
  std::string clipboard;
  int profileNameDialogs = 0;
  bool webPageOpens = true; // false: as a desktop without a web browser
  std::deque<bool> yesNoReplies;
  std::deque<std::string> fileReplies;        // "" = cancel
  std::deque<std::string> profileNameReplies; // "" = cancel

private:
  platform::UserInterface* m_previous = nullptr;
};
