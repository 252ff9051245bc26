/*
 * Defines the path globals; SetGlobalPaths moves its arguments into two of them and leaves
 * g_strUserDir untouched.
 */
#include "core/AppPaths.h"

#include <utility>

std::string g_strProgramDir;
std::string g_strSettingsIni;
std::string g_strUserDir;

void SetGlobalPaths(std::string programDir, std::string settingsIni) {
  g_strProgramDir = std::move(programDir);
  g_strSettingsIni = std::move(settingsIni);
}
