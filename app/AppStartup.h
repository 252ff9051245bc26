// AppStartup: the window-free part of start-up: the program folder and the
// settings file beside it, the per-user product, working and log folders
// named by the settings file, the per-user INI path, and the choice of the
// language. The application object runs it before it creates any window;
// the process-wide paths (core/AppPaths.h) are set here.
//
// Folder failures are reported through platform::UI() with the messages the
// users know, and stop start-up before the language is chosen.
#pragma once

#include <string>
#include <vector>

class LangStringTable;

class AppStartup {
public:
  struct Folders {
    std::string programDir; // with trailing '/'
    std::string settingsIni;
    std::string productDir;  // the per-user product folder ".../RZApp", no trailing '/'
    std::string userDir;     // productDir + "/" + AppDir
    std::string logDir;      // userDir + LogDir
    std::string userIniPath; // userDir + UserIni
  };

  // What the shell was asked to do by the command line.
  struct ShellCommand {
    bool openFile = false; // else a new, empty document
    std::string path;      // the file to open, as given
  };

  // programFolder: the folder of the running program, with trailing '/'.
  // documentsFolder: the user's documents folder (platform::DocumentsFolder);
  // when it is empty or not a folder, the user's application-data folder
  // (appDataFolder, made when missing) takes its place.
  AppStartup(std::string programFolder, std::string documentsFolder, std::string appDataFolder);

  // Resolves the paths, sets the process-wide paths and makes the folders.
  // False (after its message) when a folder cannot be made.
  bool PrepareFolders();
  // PrepareFolders, then userIniPath (the application's per-user INI path,
  // which the language table reads through its host) and the language
  // choice, which may show the language dialog. False when start-up must end.
  bool Run(LangStringTable& languages, std::string& userIniPath);

  const Folders& GetFolders() const { return m_folders; }

  // The user's application-data folder: $XDG_DATA_HOME, else
  // $HOME/.local/share; empty when neither is known.
  static std::string DefaultAppDataFolder();
  // The first argument after the program name that is not an option names
  // a file to open; the rest is ignored.
  static ShellCommand ParseCommandLine(const std::vector<std::string>& args);

private:
  std::string m_programFolder;
  std::string m_documentsFolder;
  std::string m_appDataFolder;
  Folders m_folders;
};
