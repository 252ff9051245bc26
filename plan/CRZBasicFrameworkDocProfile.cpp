// The document's profile reader and writer. The profile format is not read
// or written yet: loading keeps the plan that ResetSegments left (the plan of
// a case without a profile), and saving only makes sure the profile file
// exists, keeping whatever keys it holds.
#include "plan/CRZBasicFrameworkDoc.h"
#include "plan/ProfilePath.h"
#include "platform/Ini.h"

bool CRZBasicFrameworkDoc::LoadProfile(const std::string&) { return true; }

bool CRZBasicFrameworkDoc::SaveProfile(const std::string& profilePath) {
  const std::string file = ProfileIniPath(profilePath);
  platform::IniFile ini;
  if (ini.Load(file)) ini.Save(file);
  return true;
}
