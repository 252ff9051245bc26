// The three process-wide paths of the running program. Start-up sets them
// once on the user-interface thread, before any other thread exists; from
// then on everyone reads them and nobody writes them, so they need no lock.
// All three are UTF-8 paths with '/' separators and are empty until set.
#pragma once

#include <string>

// Full path of the program's folder, with a trailing '/'.
extern std::string g_strProgramDir;
// Full path of the settings file ("Mendora.ini" in the parent of the program
// folder). Also the path the settings values of the analysis are read from.
extern std::string g_strSettingsIni;
// The user working folder (per-user product folder + "/" + the AppDir value).
extern std::string g_strUserDir;

// Stores the program folder and the settings file path.
void SetGlobalPaths(std::string programDir, std::string settingsIni);
