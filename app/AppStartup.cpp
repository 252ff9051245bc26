/*
 * Resolves the start-up folders in order. First come the program folder and the settings file
 * beside it, then the per-user product, working and log folders named in the settings file's
 * AppData section, each made when missing, and last the per-user INI path. Run calls
 * PrepareFolders and loads the language only when every folder succeeded. Two static helpers pick
 * the data folder and read the command line.
 */
#include "app/AppStartup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/LangStringTable.h"
#include "core/AppPaths.h"
#include "core/CRZUtils.h"
#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"

AppStartup::AppStartup(std::string programFolder, std::string documentsFolder, std::string appDataFolder)
    : m_programFolder(std::move(programFolder)), m_documentsFolder(std::move(documentsFolder)),
      m_appDataFolder(std::move(appDataFolder)) {}

bool AppStartup::PrepareFolders() {
  Folders& f = m_folders;
  f.programDir = platform::NormalizePath(platform::ToSlashes(m_programFolder));
  // Adds the trailing '/' that the settings path and later joins rely on; an empty folder becomes
  // "/".
  if (f.programDir.empty() || f.programDir.back() != '/') f.programDir += '/';
  f.settingsIni = platform::SettingsFilePath(f.programDir);
  SetGlobalPaths(f.programDir, f.settingsIni);

  std::string base = m_documentsFolder;
  // Falls back to the application-data folder when the documents folder is missing.
  // create_directories reports errors through ec instead of throwing, and a failure shows up at
  // CheckDir below.
  if (base.empty() || !platform::PathIsDirectory(base)) {
    base = m_appDataFolder;
    if (!base.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(base, ec);
    }
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  f.productDir = base + "/RZApp";
  // Without a home folder there is nowhere to put it: never at the root.
  if (base.empty() || !CRZUtils::CheckDir(f.productDir)) {
    platform::UI().ShowMessage("Failed to initialize the product directory : " + f.productDir);
    return false;
  }

  const std::string appDir = platform::ToSlashes(platform::IniReadString(f.settingsIni, "AppData", "AppDir"));
  // The process-wide g_strUserDir is set before the check, so it holds the path even when making
  // the folder fails.
  g_strUserDir = f.productDir + "/" + appDir;
  f.userDir = g_strUserDir;
  if (!CRZUtils::CheckDir(f.userDir)) {
    platform::UI().ShowMessage("Failed to initialize the user working directory : " + f.userDir);
    return false;
  }

  const std::string logDir = platform::ToSlashes(platform::IniReadString(f.settingsIni, "AppData", "LogDir"));
  // LogDir is joined without a '/', so the value read from the settings file supplies any
  // separator.
  f.logDir = f.userDir + logDir;
  if (!CRZUtils::CheckDir(f.logDir)) {
    platform::UI().ShowMessage("Failed to initialize the log Directory : " + f.logDir);
    return false;
  }

  const std::string userIni = platform::ToSlashes(platform::IniReadString(f.settingsIni, "AppData", "UserIni"));
  f.userIniPath = f.userDir + userIni;
  return true;
}

bool AppStartup::Run(LangStringTable& languages, std::string& userIniPath) {
  if (!PrepareFolders()) return false;
  userIniPath = m_folders.userIniPath;
  // The panel reads its captions from the table when it is first updated,
  // so the language is settled before any window exists.
  languages.Load(m_folders.settingsIni);
  return true;
}

std::string AppStartup::DefaultAppDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME is taken; a relative one falls through to HOME.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share";
  return std::string();
}

AppStartup::ShellCommand AppStartup::ParseCommandLine(const std::vector<std::string>& args) {
  ShellCommand command;
  for (size_t i = 1; i < args.size(); ++i) {
    // Skips empty arguments and options; the first other argument ends the scan.
    if (args[i].empty() || args[i][0] == '-') continue;
    command.openFile = true;
    command.path = args[i];
    break;
  }
  return command;
}
