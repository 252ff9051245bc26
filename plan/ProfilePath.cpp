#include "plan/ProfilePath.h"

#include "platform/Paths.h"

std::string ProfileIniPath(const std::string& profilePath) {
  // Only the file name changes: a folder whose name holds ".txt" stays the
  // folder the profile is in.
  const std::string folder = platform::FolderPart(profilePath);
  const std::string name = platform::FileNamePart(profilePath);
  std::string out = folder;
  out.reserve(profilePath.size());
  for (size_t i = 0; i < name.size();) {
    if (name.compare(i, 4, ".txt") == 0) {
      out += ".ini";
      i += 4;
    } else {
      out += name[i++];
    }
  }
  return out;
}

std::string ProfileDisplayName(const std::string& profilePath) {
  std::string name = platform::FileNamePart(profilePath);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}
