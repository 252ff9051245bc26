/*
 * Finds the program's folders and settings file from the executable's path, finds the user's
 * documents folder, and answers path questions with stat or plain string work. ProgramFolder takes
 * the folder part of the /proc/self/exe link. ProgramParentFolder and SettingsFilePath build on
 * that folder through ToSlashes and NormalizePath, so they rely on it ending with '/'.
 * DocumentsFolder reads only the environment and the user-dirs file, and nothing keeps state
 * between calls.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::string ProgramFolder() {
  std::vector<char> buf(4096);
  // readlink writes no terminating zero, so the byte count n bounds the string built below.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  // On failure or an empty link, the current folder is returned, keeping the trailing '/' that
  // callers join onto.
  if (n <= 0) return "./";
  const std::string exe(buf.data(), static_cast<size_t>(n));
  return FolderPart(exe);
}

std::string ProgramParentFolder(const std::string& programFolder) {
  // Appending "../" and normalising drops the last folder: "/opt/app/bin/" becomes
  // "/opt/app/bin/../" and then "/opt/app/".
  return NormalizePath(ToSlashes(programFolder) + "../");
}

std::string SettingsFilePath(const std::string& programFolder) {
  return ProgramParentFolder(programFolder) + "Mendora.ini";
}

std::string DocumentsFolder() {
  const char* homeEnv = std::getenv("HOME");
  const std::string home = homeEnv ? homeEnv : "";
  const char* cfgEnv = std::getenv("XDG_CONFIG_HOME");
  // An unset or empty XDG_CONFIG_HOME falls back to $HOME/.config. With neither, no user-dirs file
  // is read.
  std::string cfg = (cfgEnv && *cfgEnv) ? std::string(cfgEnv) : (home.empty() ? "" : home + "/.config");
  if (!cfg.empty()) {
    // A missing file leaves the stream failed, so the loop does not run and the $HOME/Documents
    // default applies.
    std::ifstream in(cfg + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
      const std::string key = "XDG_DOCUMENTS_DIR=";
      const size_t at = line.find_first_not_of(" \t");
      if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
      std::string v = line.substr(at + key.size());
      while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      // With HOME=/home/u, "$HOME/Docs" becomes "/home/u/Docs". substr(5) drops the five
      // characters of "$HOME".
      if (v.rfind("$HOME", 0) == 0) {
        if (home.empty()) break;
        v = home + v.substr(5);
      }
      // Only absolute paths are valid in the XDG user-dirs file.
      if (!v.empty() && v[0] == '/') {
        while (v.size() > 1 && v.back() == '/') v.pop_back();
        // A documents folder equal to HOME means "disabled" in user-dirs.
        if (v != home) return v;
      }
      // Only the first XDG_DOCUMENTS_DIR line counts, so a rejected value ends the search with the
      // default.
      break;
    }
  }
  if (home.empty()) return std::string();
  return home + "/Documents";
}

bool PathExists(const std::string& path) {
  struct stat st {};
  // stat follows links, so a dangling link counts as absent.
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool PathIsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathIsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathIsRelative(const std::string& path) { return path.empty() || path[0] != '/'; }

// An existing folder makes mkdir fail, and the 0777 mode is reduced by the process umask.
bool CreateFolder(const std::string& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

std::string ToSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string NormalizePath(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path[0] == '/';
  const bool trailing = path.back() == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  // Using <= lets a path ending in '/' yield one last empty part. The loop leaves through the
  // break.
  while (i <= path.size()) {
    const size_t j = path.find('/', i);
    const std::string part = path.substr(i, j == std::string::npos ? std::string::npos : j - i);
    // A relative path keeps a ".." with nothing to cancel, and an absolute one drops it.
    // "a/../../b" gives "../b", and "/../b" gives "/b".
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (j == std::string::npos) break;
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  // The back() check keeps the root "/" from becoming "//".
  if (trailing && !out.empty() && out.back() != '/') out += '/';
  // A relative path that cancels out, such as "a/..", becomes "."; with a trailing slash ("a/../")
  // it becomes "./".
  if (out.empty()) out = trailing ? "./" : ".";
  return out;
}

std::string FolderPart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A path ending in '/' gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace platform
