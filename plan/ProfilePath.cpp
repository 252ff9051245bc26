#include "plan/ProfilePath.h"

#include "platform/Paths.h"

std::string ProfileIniPath(const std::string& profilePath) {
  std::string out;
  out.reserve(profilePath.size());
  for (size_t i = 0; i < profilePath.size();) {
    if (profilePath.compare(i, 4, ".txt") == 0) {
      out += ".ini";
      i += 4;
    } else {
      out += profilePath[i++];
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
