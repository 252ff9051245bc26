// Shared pieces of the application tests: small file helpers, a guard that
// restores the process-wide paths, and a language-table host that answers
// the language dialog from queued replies.
#pragma once

#include <deque>
#include <string>

#include "TestFiles.h"
#include "app/LangStringTable.h"
#include "core/AppPaths.h"

// The tests set the process-wide paths; each restores them when it ends.
class GlobalPathsGuard {
public:
  GlobalPathsGuard() : m_program(g_strProgramDir), m_settings(g_strSettingsIni), m_user(g_strUserDir) {}
  ~GlobalPathsGuard() {
    SetGlobalPaths(m_program, m_settings);
    g_strUserDir = m_user;
  }
  GlobalPathsGuard(const GlobalPathsGuard&) = delete;
  GlobalPathsGuard& operator=(const GlobalPathsGuard&) = delete;

private:
  std::string m_program, m_settings, m_user;
};

class FakeLangHost : public LangStringTable::Host {
public:
  std::string& UserIniPath() override { return userIniPath; }
  bool RunLanguageDialog(int currentLang, int& selectedIndex) override {
    dialogCurrentLangs.push_back(currentLang);
    if (replies.empty()) return false;
    const int reply = replies.front();
    replies.pop_front();
    if (reply < 0) return false; // Cancel
    selectedIndex = reply;
    return true;
  }
  void CloseMainWindow() override { ++closes; }

  int Dialogs() const { return static_cast<int>(dialogCurrentLangs.size()); }

  std::string userIniPath;
  std::deque<int> replies; // index chosen with OK, or -1 for Cancel
  std::deque<int> dialogCurrentLangs;
  int closes = 0;
};
