// LangStringTable: the language codes, the current language and the key of
// every caption string id; looks a caption up in the current language's file
// and falls back to the bare key. Chooses the language at start-up from the
// settings file and the per-user INI, and asks the user (language dialog)
// when neither names one.
//
// Owned by the application object for the whole run. Window-system needs
// (the dialog, the per-user INI path, closing the main window) come through
// the Host the owner installs. The settings file is g_strSettingsIni.
// User-interface thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

inline constexpr int LANG_EN = 0;
inline constexpr int LANG_JP = 1;

class LangStringTable {
public:
  // What the table needs of the application around it.
  class Host {
  public:
    virtual ~Host() = default;
    // The application's per-user INI path; the table trims it in place.
    virtual std::string& UserIniPath() = 0;
    // Runs the language dialog modally with the names of DialogLanguageIds()
    // in display order, preselecting the entry of currentLang. True on OK,
    // with the index of the chosen entry.
    virtual bool RunLanguageDialog(int currentLang, int& selectedIndex) = 0;
    // Closes the main window: the program then shuts down in the ordinary way.
    virtual void CloseMainWindow() = 0;
  };

  LangStringTable();

  void SetHost(Host* host) { m_pHost = host; }

  // Chooses the language at start-up. The argument is not used: the
  // settings file is always g_strSettingsIni.
  void Load(const std::string& settingsPath);
  // Text of a string id in the current language, or its bare key when the
  // language file, its section or the key is missing or empty. The file is
  // read anew on every call.
  std::string GetString(int id);
  // Bare key of a string id; an unknown id gets an empty entry.
  std::string GetKey(int id);
  // The language dialog and what follows: the choice is stored in the
  // per-user INI (else the settings file); from the menu (startup false)
  // the user is offered a restart.
  void SelectLanguage(bool startup);

  int CurrentLanguage() const { return m_nCurLang; }
  const std::map<int, std::string>& Codes() const { return m_langCodes; }
  const std::map<int, std::string>& Keys() const { return m_stringKeys; }

  // Languages of the dialog in display order, and their names.
  static const std::vector<int>& DialogLanguageIds();
  static const std::vector<std::string>& DialogLanguageNames();
  // The dialog's preselected entry: the last index whose id is currentLang,
  // 0 when none is.
  static int DialogInitialSelection(int currentLang);

  // A caption made of a language text followed by " : <value>mm" with one
  // decimal. The text is taken literally: a '%' in it is never a directive.
  static std::string CaptionWithValue(const std::string& text, double value);

private:
  int m_nCurLang = LANG_JP;
  std::map<int, std::string> m_langCodes;
  std::map<int, std::string> m_stringKeys;
  Host* m_pHost = nullptr;
};
