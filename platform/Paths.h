// Folders and path tests: the program folder, the settings file beside it,
// the per-user documents folder, and one-level folder creation.
//
// Paths are plain UTF-8 strings joined as strings with '/' (std::filesystem
// would replace the left side when the right side is absolute). Folder
// strings returned here end with '/', as the stored paths expect.
#pragma once

#include <string>

namespace platform {

// Folder of the running executable (from /proc/self/exe), with trailing '/'.
std::string ProgramFolder();

// Parent of the program folder with trailing '/': where the settings file,
// lookup tables and model file live.
std::string ProgramParentFolder(const std::string& programFolder);

// The settings file: parent of the program folder + "Mendora.ini".
std::string SettingsFilePath(const std::string& programFolder);

// The per-user documents folder without trailing '/': XDG_DOCUMENTS_DIR from
// the user-dirs file (resolving $HOME), else $HOME/Documents. Empty when HOME
// is unknown.
std::string DocumentsFolder();

bool PathExists(const std::string& path);
bool PathIsDirectory(const std::string& path);
// True for an existing regular file (after following links). The file
// readers ask this before opening: opening a FIFO or a device for reading
// can block for ever.
bool PathIsRegularFile(const std::string& path);
// True for paths that do not begin with '/'.
bool PathIsRelative(const std::string& path);
// Creates one folder level (the parent must exist). False when it cannot be
// made or already exists.
bool CreateFolder(const std::string& path);

// Replaces every '\' by '/': stored values may use either separator.
std::string ToSlashes(std::string path);

// Lexically removes "." and "name/.." parts ("/a/bin/../x" -> "/a/x"),
// keeping a trailing '/'.
std::string NormalizePath(const std::string& path);

// Text up to and including the last '/', or empty when there is none.
std::string FolderPart(const std::string& path);
// Text after the last '/'.
std::string FileNamePart(const std::string& path);

} // namespace platform
